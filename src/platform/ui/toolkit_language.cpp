#include "platform/ui/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <optional>

namespace Platform::Ui {

namespace {

std::unique_ptr<QTranslator> g_installed;

std::optional<QLocale> localeNamed(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  for (int value = QLocale::AnyLanguage + 1; value <= QLocale::LastLanguage; ++value) {
    const auto language = static_cast<QLocale::Language>(value);
    if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0) return QLocale(language);
  }
  for (int value = QLocale::AnyLanguage + 1; value <= QLocale::LastLanguage; ++value) {
    const QLocale locale(static_cast<QLocale::Language>(value));
    if (locale.language() != QLocale::C && locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
      return locale;
  }
  // A name that is no locale code gives the "C" locale.
  const QLocale coded(name);
  if (coded.language() != QLocale::C) return coded;
  return std::nullopt;
}

}  // namespace

bool setToolkitLanguage(const std::wstring& language) {
  if (QCoreApplication::instance() == nullptr) return false;
  if (g_installed) {
    QCoreApplication::removeTranslator(g_installed.get());
    g_installed.reset();
  }
  const std::optional<QLocale> locale = localeNamed(QString::fromStdWString(language));
  if (!locale) return false;
  // The toolkit's own language needs no translation.
  if (locale->language() == QLocale::English) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(*locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  g_installed = std::move(translator);
  return true;
}

}  // namespace Platform::Ui
