#pragma once

#include "platform/controls/treeview.h"

#include <QString>

// The module that fills the folder tree of the main window and works out the folder of a node.
namespace vistolo::TREE_MODULO {

/// Builds the top of the folder tree: "Desktop", "Computer", the drives and two levels of folders
/// under every drive but A. The last step of the main window's Load. Unguarded: on a tree that
/// already holds "Desktop" it appends one image and fails with the duplicate key.
void CreaAlbero();

/// Adds one node per drive under "Computer" and loads the folders of every drive but A. Each
/// step guarded.
void CaricaUnita();

/// Adds the subfolders of a folder (a drive root as "C:\", any other folder without a trailing
/// "\") under the node whose index is IndiceGenitore, and their subfolders under them; folders
/// already in the tree are skipped. Each step guarded.
void CaricaSottocartelle(const QString& path);

/// Handles the full path of a clicked or expanded node: works out its folder path and loads the
/// folders below it, under the tree's selected node. The text is trimmed in place. Each step
/// guarded.
void ApriNodo(QString& text);
/// The same with the node that was selected when the click or expansion happened, for one that
/// runs after later input has moved the selection.
void ApriNodo(QString& text, const platform::Node& selected);

/// The folder path of a node's full path (text, trimmed in place): the drive letter and colon,
/// then the folders behind the drive node's text; a drive root ends with "\". Sets
/// PercorsoCorrente; a text without a colon gives the empty text and leaves it. Unguarded.
QString PercorsoDaNodo(QString& text);
/// The folder path that PercorsoDaNodo gives for a node's full path, setting nothing; empty when
/// it gives none or fails.
QString folderPathOfNode(QString fullPath);

} // namespace vistolo::TREE_MODULO
