/*
 * Tells whether an on-device capability can run, from what the caller passes in, and names
 * languages through Qt's locale data.
 */
#include "App/AI/OnDeviceProviders.h"

#include <algorithm>

#include <QLocale>

namespace pictrove::OnDeviceProviders {

ProviderAvailability vision() { return ProviderAvailability::available(); }

ProviderAvailability translation(const std::vector<TranslationPair>& pairs, const std::string& target) {
  // Only `target` is reduced to its base language, so the pairs must already hold base languages
  // to match. The refusal below names the full target.
  const std::string base = TranslationPairs::baseLanguage(target);
  bool offered = std::any_of(pairs.begin(), pairs.end(), [&](const TranslationPair& p) { return p.target == base; });
  if (offered) return ProviderAvailability::available();
  return ProviderAvailability::unavailable(ProviderUnavailableReason::languageNotSupported(languageName(target)));
}

std::string languageName(const std::string& identifier) {
  QLocale locale(QString::fromStdString(identifier));
  // An identifier Qt doesn't know reads as "C".
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return identifier;
  // Drops the region and gives Qt's English name: "fr_CA" becomes "French".
  return QLocale::languageToString(locale.language()).toStdString();
}

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> out;
  for (const QString& language : QLocale::system().uiLanguages()) out.push_back(language.toStdString());
  return out;
}

}  // namespace pictrove::OnDeviceProviders
