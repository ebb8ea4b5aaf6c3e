// Charsets of the engine: conversion, grapheme clusters and case mapping.
#pragma once

#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

class Charset : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  // A charset by name ("UTF-8", "UTF-16LE"). Throws when the engine does not know the name.
  explicit Charset(const char* name);

  // The character that stands for what the charset cannot write.
  Expected<int> getDefaultCharacter_() const;
  Expected<void> setDefaultCharacter_(int character) const;
  // The input, read in this charset, into the engine's default charset. The output's current size is the
  // room first offered; it ends up exactly as long as the result.
  Expected<void> convert_(const std::string& input, std::string& output) const;
};

// A charset's grapheme and case services. The handle may be null: the engine then decides which charset
// serves.
class ICharsetPriv : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ICharsetPriv() noexcept = default;
  explicit ICharsetPriv(const ManagedObject& object) : ManagedObject(object) {}

  // The byte offsets at which the clusters of the text end, up to `capacity` of them; the result is their
  // number. A null array counts only.
  Expected<int> getGraphemeClusterBoundaries_(const std::string& text, unsigned int* boundaries,
                                              int capacity) const;
  // `first` names the locale ("" for none). The output may be the text itself.
  Expected<void> toUppercase_(const std::string& first, const std::string& text, std::string& output) const;
  Expected<void> toLowercase_(const std::string& first, const std::string& text, std::string& output) const;
  void toLowercase(const std::string& first, const std::string& text, std::string& output) const {
    toLowercase_(first, text, output).get();
  }
};

}  // namespace velinor::engine
