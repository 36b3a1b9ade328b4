// SignInWindow: the program's browser as a user knows one, on a site's
// page, for signing in there; what the site sets is kept in the profile of
// the download windows, and so goes with the program's analyses and
// downloads of that site.
#pragma once

#include <QWidget>
#include <string_view>

class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;

// The page a sign-in starts from for the GBK address the user typed: the
// root of its site ("https://www.example.com/" for
// "https://www.example.com/watch?v=1"), where sites link their sign-in.
// Empty when the address is not an http or https one with a host.
QString SignInStartAddress(std::string_view gbkAddress);

class SignInWindow : public QWidget {
  Q_OBJECT

 public:
  // A browser on `profile` (not owned; it must outlive the window) showing
  // `address`. The window has no owner and deletes itself when closed.
  SignInWindow(QWebEngineProfile* profile, const QString& address);

  QWebEngineView* browser() const { return browser_; }
  // The address line above the page: the page's address; Enter goes to
  // the one typed (http and https only).
  QLineEdit* addressLine() const { return addressLine_; }

 private:
  QLineEdit* addressLine_;
  QWebEngineView* browser_;
};
