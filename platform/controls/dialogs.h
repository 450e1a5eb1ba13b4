#pragma once

#include "platform/core/error.h"

#include <QString>

#include <memory>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace platform {

/// Message box styles and answers, as the toolkit numbers them.
namespace mb {
constexpr int OkOnly = 0;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int SystemModal = 4096;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Retry = 4;
} // namespace mb

/// The one way to modal dialogs, so that tests can answer them with a scripted double.
class DialogService {
public:
    virtual ~DialogService() = default;
    /// The text typed, or the empty text when the box is cancelled.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
    /// The button pressed (mb::Ok, mb::Retry, ...).
    virtual int messageBox(const QString& text, int style, const QString& title) = 0;
    /// The toolkit's box for a failure that ends the program.
    virtual void errorBox(const Error& e);
};

/// The real boxes as the service shows them: made here, then run modal by the service. Tests show
/// them without waiting, to read them as assistive technology does.
std::unique_ptr<QInputDialog> makeInputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText, QWidget* parent);
std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, int style, const QString& title,
                                            QWidget* parent);

/// The service in use: the real dialogs unless a test installed another.
DialogService& dialogs();
/// Installs a service (nullptr puts the real one back); the caller keeps ownership.
void setDialogService(DialogService* service);

/// The application's title, which untitled boxes show.
QString applicationTitle();
void setApplicationTitle(const QString& title);

/// Shorthands that fill in the application's title when none is given.
QString inputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());
int messageBox(const QString& text, int style = mb::OkOnly, const QString& title = QString());

} // namespace platform
