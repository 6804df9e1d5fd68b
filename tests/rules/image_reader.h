#pragma once
// A master's image as the outside checks read it: the test's store is saved to a file, the test
// kit builds the master's image from that file, and tests/scripts/image_summary.py decodes it
// with the independent layout reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/cache.h"

namespace rulestest {

struct ImageSummary {
    bool built = false;
    std::string error;
    std::vector<std::vector<uint32_t>> triggers;  // event, data, zone mask, action mask, source, hold
    std::vector<std::vector<uint32_t>> actions;   // target, port, action, zone mask, duration ms
    std::map<std::string, int> holidays;          // "m/d" -> calendar bits
    std::vector<std::vector<uint32_t>> badges;    // badge id, rule mask
    std::vector<std::string> badgeNames;
    std::vector<std::vector<uint32_t>> pagers;  // number, rule mask (ESPA masters)

    std::vector<uint32_t> TriggerZones() const { return Column(triggers, 2); }
    std::vector<uint32_t> ActionZones() const { return Column(actions, 3); }
    static std::vector<uint32_t> Column(const std::vector<std::vector<uint32_t>>& rows, size_t n) {
        std::vector<uint32_t> out;
        for (const auto& row : rows) out.push_back(row.at(n));
        return out;
    }
};

inline std::vector<std::vector<uint32_t>> Rows(const QJsonArray& array) {
    std::vector<std::vector<uint32_t>> rows;
    for (const QJsonValue& row : array) {
        std::vector<uint32_t> values;
        for (const QJsonValue& value : row.toArray())
            values.push_back(static_cast<uint32_t>(value.toDouble()));
        rows.push_back(values);
    }
    return rows;
}

// The image of the master built from the saved store; year 0 for the current one.
inline ImageSummary BuildSavedImage(CCache& store, uint32_t master, int year = 0) {
    ImageSummary summary;
    std::string bytes;
    EXPECT_TRUE(store.Serialize(bytes));
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/rules-image-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/LPDB.txt";
    std::ofstream(file, std::ios::binary) << bytes;
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVEL_TESTKIT", CORVEL_TESTKIT_PATH);
    env.insert("CORVEL_SOURCE_DIR", CORVEL_SOURCE_DIR);
    check.setProcessEnvironment(env);
    QStringList args{QStringLiteral(CORVEL_SOURCE_DIR) + "/tests/scripts/image_summary.py",
                     QString::fromStdString(file), QString::number(master)};
    if (year != 0) args << QString::number(year);
    check.start("/usr/bin/python3", args);
    EXPECT_TRUE(check.waitForFinished(120000));
    const QByteArray out = check.readAllStandardOutput();
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    std::filesystem::remove_all(folder);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    summary.built = json.value("build").isBool() && json.value("build").toBool();
    summary.error = json.value("build").toString().toStdString();
    summary.triggers = Rows(json.value("triggers").toArray());
    summary.actions = Rows(json.value("actions").toArray());
    for (const QJsonValue& badge : json.value("badges").toArray()) {
        const QJsonArray fields = badge.toArray();
        summary.badges.push_back(
            {static_cast<uint32_t>(fields.at(0).toDouble()), static_cast<uint32_t>(fields.at(1).toDouble())});
        summary.badgeNames.push_back(fields.at(2).toString().toStdString());
    }
    summary.pagers = Rows(json.value("pagers").toArray());
    const QJsonObject holidays = json.value("holidays").toObject();
    for (auto it = holidays.begin(); it != holidays.end(); ++it)
        summary.holidays[it.key().toStdString()] = it.value().toInt();
    return summary;
}

}  // namespace rulestest
