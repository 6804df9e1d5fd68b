#pragma once
// A store as the independent python reader of the store format (tests/scripts/storereader.py)
// reads the file the store saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/cache.h"

namespace testsupport {

// Record id -> field key (as first written) -> value: the file's bytes read as latin-1, given as
// UTF-8 (byte 0xFC becomes "\xC3\xBC").
using StoreFile = std::map<std::string, std::map<std::string, std::string>>;

// The records of a store file as storereader.py reads them.
inline StoreFile ReadStoreFile(const std::string& file) {
    StoreFile store;
    const std::string json = file + ".records.json";
    const std::string script =
        "import sys, json; sys.path.insert(0, sys.argv[1]); import storereader as r; "
        "records = r.read_store(open(sys.argv[2], 'rb').read()); "
        "json.dump({i.decode('latin-1'): {k.decode('latin-1'): v.decode('latin-1') for k, v in f.values()} "
        "for i, f in records.items()}, open(sys.argv[3], 'w'))";
    const std::string command =
        "CORVEL_TESTKIT=none CORVEL_SOURCE_DIR='" CORVEL_SOURCE_DIR "' /usr/bin/python3 -c \"" + script +
        "\" '" CORVEL_SOURCE_DIR "/tests/scripts' '" + file + "' '" + json + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(json, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const QJsonObject records = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    for (auto record = records.begin(); record != records.end(); ++record) {
        const QJsonObject fields = record.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            store[record.key().toStdString()][field.key().toStdString()] =
                field.value().toString().toStdString();
    }
    std::filesystem::remove(json);
    return store;
}

// The store's records as storereader.py reads the file the store would save.
inline StoreFile ReadSavedStore(CCache& cache) {
    std::string bytes;
    EXPECT_TRUE(cache.Serialize(bytes));
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/saved-store-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/LPDB.txt";
    std::ofstream(file, std::ios::binary) << bytes;
    StoreFile store = ReadStoreFile(file);
    std::filesystem::remove_all(folder);
    return store;
}

}  // namespace testsupport
