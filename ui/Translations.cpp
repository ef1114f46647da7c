// SPDX-License-Identifier: MIT
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

#include <cstdlib>
#include <memory>

namespace {

const QString LanguageKey = QStringLiteral("Window/Language");

TWindowLanguage Current = TWindowLanguage::Chinese;
// Owned by the application object: they go with it.
QPointer<QTranslator> WindowTexts;
QPointer<QTranslator> QtTexts;

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pelorin"), QStringLiteral("Pelorin"));
}

QLocale LocaleOf(TWindowLanguage Language)
{
    return Language == TWindowLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                : QLocale(QLocale::Chinese, QLocale::China);
}

// Puts Loaded in the place of Installed; a translator that did not load leaves the place empty.
// False then.
bool Replace(QPointer<QTranslator>& Installed, std::unique_ptr<QTranslator> Loaded)
{
    if (Installed) {
        QCoreApplication::removeTranslator(Installed);
        delete Installed;
    }
    if (!Loaded)
        return false;
    // Qt keeps even an empty translator (and says false): it is kept here too, to be removed.
    QCoreApplication::installTranslator(Loaded.get());
    Installed = Loaded.release();
    return true;
}

std::unique_ptr<QTranslator> Load(const QString& File, const QString& Folder)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(File, Folder))
        return nullptr;
    return translator;
}

} // namespace

bool SetWindowLanguage(TWindowLanguage Language)
{
    Current = Language;
    QLocale::setDefault(LocaleOf(Language));
    const bool english = Language == TWindowLanguage::English;
    // The source texts are Chinese: Chinese needs no translation of the window's own.
    Replace(WindowTexts, english ? Load(QStringLiteral("pelorin_en"), QStringLiteral(":/i18n")) : nullptr);
    return Replace(QtTexts, Load(english ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_zh_CN"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

TWindowLanguage WindowLanguage() { return Current; }

TMessageLanguage CoreMessageLanguage()
{
    return Current == TWindowLanguage::English ? TMessageLanguage::English : TMessageLanguage::Chinese;
}

TWindowLanguage StartLanguage(std::optional<TWindowLanguage> FromCommandLine)
{
    if (FromCommandLine)
        return *FromCommandLine;
    if (const char* fromEnvironment = std::getenv("PELORIN_LANG"))
        if (const std::optional<TWindowLanguage> language = LanguageNamed(fromEnvironment))
            return *language;
    const QByteArray saved = UserSettings().value(LanguageKey).toString().toLatin1();
    return LanguageNamed(std::string_view(saved.constData(), static_cast<std::size_t>(saved.size())))
        .value_or(TWindowLanguage::Chinese);
}

void SaveLanguageChoice(TWindowLanguage Language)
{
    const std::string_view name = LanguageName(Language);
    UserSettings().setValue(LanguageKey, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}
