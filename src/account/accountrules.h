#pragma once

// Input rules shared by the account dialogs. Pure functions, no state.

#include <QString>

// The acceptable e-mail address, matched against the whole (trimmed) text.
extern const char kEmailPattern[];

// True when the password obeys the length and digit rule; otherwise false with the reason
// in errorMessage (always emptied first). The text is taken as given: nothing is trimmed.
bool validatePassword(const QString &password, QString &errorMessage);

// True when the whole text matches kEmailPattern (case-sensitive, no trimming).
bool isValidEmail(const QString &email);

// Standard padded Base64 of the UTF-8 bytes, as the request bodies carry passwords.
QString toBase64String(const QString &text);

// The password as the reset dialog and the legacy sign-in take it, without the blanks around
// it; the sign-in dialog checks its length so. The sign-in and registration dialogs send
// the text exactly as typed: blanks there are part of the password.
QString accountPassword(const QString &typed);

// A registration username: 3 to 20 ASCII letters, digits or underscores.
bool isValidUsername(const QString &username);

// The letter on the account card's round badge: the first character of the user name in
// upper case, a whole character even outside the basic plane; empty for an empty name.
QString avatarInitial(const QString &username);

// The user name the legacy registration makes from an address: its local part reduced to
// ASCII letters, digits and underscores and cut so that, with "_" and the epoch seconds
// after it, the name obeys isValidUsername.
QString registrationUsername(const QString &email, qint64 epochSeconds);

// One line of the alternative main window's status: its text and colour.
struct StatusLine {
    QString text;
    QString colour;
    bool operator==(const StatusLine &o) const { return text == o.text && colour == o.colour; }
};
extern const char kStatusGrey[];
extern const char kStatusGreen[];
extern const char kStatusRed[];
// The line for a session status (0 not signed in, 1 signed in, 2 expired, 3 error); an empty
// text for any other value, which changes nothing.
StatusLine authStatusLine(int status);
// "color: %1; margin-bottom: 20px;".
QString statusLineStyle(const QString &colour);

// The account text of the alternative main window.
QString accountSummary(const QString &username, const QString &email, const QString &deviceId, bool authenticated,
                       bool sessionValid);
