#pragma once

// Small widget helpers shared by the account dialogs.

#include <QMessageBox>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace accountui {

extern const char kFontFamily[];

// The eye glyphs of a hidden and a shown password.
QString eyeClosedGlyph();
QString eyeOpenGlyph();

// Switches the field between hidden and shown and puts the matching glyph on the button.
void togglePasswordEcho(QLineEdit *field, QPushButton *button);

// A line edit with an object name, placeholder and optional length limit (0: none).
QLineEdit *lineEdit(QWidget *parent, const char *objectName, const QString &placeholder, int maxLength);
QPushButton *button(QWidget *parent, const char *objectName, const QString &text, int width, int height);

// "重新发送(%1)".
QString resendText(int seconds);

// A modal message box whose text is shown as plain text: the texts of these boxes carry
// the server's answers, and a static QMessageBox would render one that looks like HTML.
void tellUser(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

} // namespace accountui
