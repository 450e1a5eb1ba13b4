#include "platform/controls/dialogs.h"

#include "platform/controls/form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

// What a screen reader calls the parts of a box that Qt leaves unnamed: the row of its buttons.
void nameButtonRow(QDialog& box) {
    // An input box makes its parts when it is first measured.
    (void)box.minimumSizeHint();
    for (QDialogButtonBox* row : box.findChildren<QDialogButtonBox*>())
        row->setAccessibleName(QStringLiteral("Pulsanti"));
}

} // namespace

std::unique_ptr<QInputDialog> makeInputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText, QWidget* parent) {
    auto box = std::make_unique<QInputDialog>(parent);
    box->setWindowTitle(title);
    box->setInputMode(QInputDialog::TextInput);
    box->setLabelText(prompt);
    // The prompt is the text field's buddy: a screen reader calls the field by it.
    box->setTextValue(defaultText);
    nameButtonRow(*box);
    return box;
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, int style, const QString& title,
                                            QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(text);
    if (style & mb::Critical)
        box->setIcon(QMessageBox::Critical);
    if (style & mb::SystemModal)
        box->setWindowModality(Qt::ApplicationModal);
    switch (style & 7) {
    case mb::RetryCancel:
        box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Retry);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    nameButtonRow(*box);
    // The stop icon is a picture without a text: a reader is told what it says.
    if (style & mb::Critical)
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text().isEmpty() && !label->pixmap().isNull())
                label->setAccessibleName(QStringLiteral("Errore"));
    return box;
}

namespace {

// Runs a box modal. It takes the keyboard when it shows, as the program's windows do, and gives
// it back to the window that had it when it closes (without a window manager nothing else does).
int runModal(QDialog& box) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    // Arranged before exec(), which does not return until the box is closed.
    activateWhenShown(&box);
    const int result = box.exec();
    // Code that runs during exec() may have closed or deleted that window, hence the QPointer and
    // the visibility test.
    if (before && before != &box && before->isVisible())
        before->activateWindow();
    return result;
}

class QtDialogs final : public DialogService {
public:
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override {
        const std::unique_ptr<QInputDialog> box =
            makeInputBox(prompt, title, defaultText, QApplication::activeWindow());
        // Cancel gives a null string, which isEmpty() does not tell from an accepted empty field.
        return runModal(*box) == QDialog::Accepted ? box->textValue() : QString();
    }

    int messageBox(const QString& text, int style, const QString& title) override {
        const std::unique_ptr<QMessageBox> box =
            makeMessageBox(text, style, title, QApplication::activeWindow());
        switch (runModal(*box)) {
        case QMessageBox::Retry:
            return mb::Retry;
        case QMessageBox::Cancel:
            return mb::Cancel;
        default:
            return mb::Ok;
        }
    }
};

QtDialogs realDialogs;
DialogService* current = &realDialogs;
QString appTitle = QStringLiteral("Vistolo");

} // namespace

void DialogService::errorBox(const Error& e) {
    // Calls the service's own method, which has no fallback for an empty title, so the title is
    // filled in here. The description is inserted last, so a %1 within it stays as written.
    messageBox(QStringLiteral("Run-time error '%1':\n\n%2").arg(e.number()).arg(e.description()),
               mb::Critical, applicationTitle());
}

DialogService& dialogs() {
    return *current;
}

void setDialogService(DialogService* service) {
    // The service is borrowed and must outlive its use; null brings back the built-in one.
    current = service ? service : &realDialogs;
}

QString applicationTitle() {
    return appTitle;
}

void setApplicationTitle(const QString& title) {
    appTitle = title;
}

QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return dialogs().inputBox(prompt, title.isEmpty() ? applicationTitle() : title, defaultText);
}

int messageBox(const QString& text, int style, const QString& title) {
    return dialogs().messageBox(text, style, title.isEmpty() ? applicationTitle() : title);
}

} // namespace platform
