#pragma once

// Binary registry hives for installation fixtures. An empty hive is written byte by byte
// from the documented structure (a base block, one bin with the root key and its
// security record); keys and values are then added with hivex, the library the program
// reads such hives with, so that the fixtures are hives another reader accepts too.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry_value.h"

namespace corvane::testing {

struct BinaryHiveKey {
  std::string path; // below the hive's root, "Software\\Vendor\\Key"
  std::vector<std::pair<std::string, platform::RegistryValue>> values = {};
  // Makes the key a symbolic link, as Windows keeps one: the link flag in its record and
  // the target ("\\Registry\\Machine\\System\\ControlSet001") as its REG_LINK value
  // "SymbolicLinkValue", in UTF-16 without a terminator.
  std::optional<std::string> linkTarget = {};
};

// The smallest hive Windows and hivex accept: a root key without subkeys or values.
void WriteEmptyBinaryHive(const std::filesystem::path& file);

// Adds keys (and their missing parents) and sets their values in an existing hive.
void AddBinaryHiveKeys(const std::filesystem::path& file, const std::vector<BinaryHiveKey>& keys);

// An empty hive with these keys.
void WriteBinaryHive(const std::filesystem::path& file, const std::vector<BinaryHiveKey>& keys);

// Makes the header say that the hive was not written completely, as Windows leaves a
// hive whose changes are still in its logs.
void MarkBinaryHiveNotClean(const std::filesystem::path& file);

// Points the data of a value (one stored outside its record, longer than four bytes)
// past the end of the hive, as a damaged disk leaves it: the value's record is intact
// and its data cannot be read.
void DamageBinaryHiveValue(const std::filesystem::path& file, const std::string& keyPath,
                           const std::string& valueName);

// A value as hivex reads it (nullopt when the key or value is missing): the reader the
// program does not go through, to check what a write left.
std::optional<platform::RegistryValue> ReadBinaryHiveValue(const std::filesystem::path& file,
                                                           const std::string& keyPath,
                                                           const std::string& valueName);

} // namespace corvane::testing
