#pragma once

#include <QDialog>

// The customer-service contact dialog, styled light or dark.
class CustomerServiceDialog : public QDialog {
    Q_OBJECT
public:
    CustomerServiceDialog(QWidget *parent, bool darkTheme);

    void setDarkTheme(bool dark);
    bool isDarkTheme() const { return darkTheme; }

private:
    bool darkTheme = false;
};
