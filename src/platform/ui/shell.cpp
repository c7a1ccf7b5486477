#include "platform/ui/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/ui/dialog_test.h"

namespace Platform::Ui {

bool shellOpen(const std::wstring& target) {
  if (isDialogTestMode()) {
    dialogScript().shellOpened.push_back(target);
    return true;
  }
  const QString text = QString::fromStdWString(target);
  const bool web = text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://"));
  return QDesktopServices::openUrl(web ? QUrl(text) : QUrl::fromLocalFile(text));
}

}  // namespace Platform::Ui
