#pragma once
// The dialog for any port number (the menu's "other port" item): a notice,
// a one-line edit with the stored number, OK and Cancel, laid out from text
// measurements so it fits the overlay's texts. On Linux the device the typed
// number maps to, and whether it can be opened, is shown under the edit.
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TextStore;

class PortDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 256;

    // describe: the device line for a port number (DescribePort by default).
    PortDialog(QWidget* owner, TextStore& text, int currentPort,
               std::function<std::string(int)> describe = {});

    // The number OK accepted (the current port until then).
    int Port() const { return port_; }

    QLineEdit* Edit() const { return edit_; }
    QLabel* Notice() const { return notice_; }
    QLabel* Device() const { return device_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The number the edit's text means: blanks and control characters at
    // both ends dropped, then the leading decimal digits (none gives 0).
    static int ReadPortNumber(const std::string& text);

private:
    void Layout();
    void OnOk();
    void ShowDevice();

    TextStore& text_;
    int port_;
    std::function<std::string(int)> describe_;
    QLabel* notice_;
    QLineEdit* edit_;
    QLabel* device_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The controller's entry: shows the dialog modally over owner, placed by the
// shared placement rule. On OK comPort takes the new number and true is
// returned; Cancel or the close box leave it and return false.
bool ShowPortDialog(QWidget* owner, TextStore& text, int& comPort);
