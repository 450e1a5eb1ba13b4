/*
 * Joins the title's fixed pieces into a new string per call.
 */
#include "app/title.h"

namespace vistolo {

QString mainTitle() {
    return QStringLiteral(" Vistolo") + QString(34, QLatin1Char(' ')) + QLatin1Char('|') +
           WebAddress + QLatin1Char('|');
}

} // namespace vistolo
