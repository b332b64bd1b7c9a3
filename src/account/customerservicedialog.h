#pragma once

#include <QDialog>

class Ui_CustomerServiceDialog;

// The customer-service contact dialog, styled light or dark: a QR code to scan, the service
// hours, and a button that opens the service link in the browser. The addresses and the
// service account come from the settings.
class CustomerServiceDialog : public QDialog {
    Q_OBJECT
public:
    CustomerServiceDialog(QWidget *parent, bool darkTheme);
    ~CustomerServiceDialog() override;

    // Applies the look on every call, also when the flag is unchanged.
    void setDarkTheme(bool dark);
    bool isDarkTheme() const { return darkTheme; }

public slots:
    void onWeChatClick();
    void onCloseClick();

private:
    void applyDarkStyle();
    void applyLightStyle();
    void applyStyle(bool dark);

    bool darkTheme = false;
    Ui_CustomerServiceDialog *ui = nullptr;
};
