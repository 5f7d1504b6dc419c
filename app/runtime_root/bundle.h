// The application's bundle: a folder of resources shipped beside the
// executable ("bundle/" in the build tree, "../share/mazzle-ridazo/" once
// installed) with its information dictionary in "Info.json". Resources are
// found by name and extension; a missing or malformed "Info.json" gives a
// dictionary without keys.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class Bundle {
  public:
    // A bundle over any folder (tests make their own).
    explicit Bundle(const QString& folder);

    // The bundle of the running executable: "bundle" beside it when that
    // folder exists, else "../share/mazzle-ridazo" from the executable's folder.
    static Bundle main_bundle();

    const QString& folder() const { return folder_; }

    // The path of the regular file "<name>.<extension>" in the bundle, or an
    // empty string when there is none.
    QString pathForResource(const QString& name, const QString& extension) const;

    const QJsonObject& infoDictionary() const { return info_; }
    // The value of `key` in the information dictionary (undefined when absent).
    QJsonValue objectForInfoDictionaryKey(const QString& key) const { return info_.value(key); }

  private:
    QString folder_;
    QJsonObject info_;
};

// The name of the default data folder in the user's data folder: the
// information key "MazzleDataFolder" when the bundle names one (the kit
// game's bundle does, so a test game never writes into the real game's
// folder however the program is started), else "MazzleRidazo". Empty when
// the key is not a single folder name.
QString bundle_data_folder_name(const Bundle& bundle);
