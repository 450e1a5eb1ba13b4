#pragma once

#include <QString>

namespace vistolo {

/// The web address shown in the main window's title.
inline const QString WebAddress = QStringLiteral("https://vistolo.example.org");

/// The main window's title: " Vistolo", 34 blanks, then the address between two bars.
QString mainTitle();

} // namespace vistolo
