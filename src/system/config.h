#pragma once
// A named section of typed keys, each bound to a variable of its owner and
// carrying a default. load() fills the variables from an ini document (the
// default for a missing section, key or unreadable text); save() writes
// them back. Two owners may declare sections of the same name: each reads
// and writes only its own keys.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "system/ini_file.h"

namespace System {

class Config {
 public:
  // The name must outlive the section; an empty name is never read or written.
  explicit Config(const char* name) : name_(name) {}
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  void load(const IniFile& document);
  void save(IniFile& document) const;
  const char* name() const { return name_; }

  class Parameter {
   public:
    const char* key() const { return key_; }
    virtual void fromString(const std::string& text) = 0;
    virtual void toString(std::string& text) const = 0;
    virtual void reset() = 0;

   protected:
    // Appends itself to the section; the variable is not touched.
    Parameter(Config& section, const char* key) : key_(key) { section.parameters_.push_back(this); }
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    ~Parameter() = default;

   private:
    const char* key_;
  };

  template <typename T>
  class Value : public Parameter {
   public:
    // The default is the value the variable holds now: its initializer,
    // stated once where the owner declares it before the key.
    Value(Config& section, const char* key, T* variable) : Value(section, key, variable, *variable) {}
    // A default that the owner works out when it builds the key.
    Value(Config& section, const char* key, T* variable, T defaultValue)
        : Parameter(section, key), variable_(variable), default_(std::move(defaultValue)) {}
    void reset() override { *variable_ = default_; }

   protected:
    T* variable_;
    T default_;
  };

  // Decimal text; unreadable text gives the default.
  class Int final : public Value<std::int32_t> {
   public:
    using Value::Value;
    void fromString(const std::string& text) override;
    void toString(std::string& text) const override;
  };

  // An Int that other threads read while it is switched.
  class SharedInt final : public Parameter {
   public:
    SharedInt(Config& section, const char* key, std::atomic<std::int32_t>* variable)
        : Parameter(section, key), variable_(variable), default_(variable->load()) {}
    void fromString(const std::string& text) override;
    void toString(std::string& text) const override;
    void reset() override { variable_->store(default_); }

   private:
    std::atomic<std::int32_t>* variable_;
    std::int32_t default_;
  };

  // "%f" text; unreadable text gives the default.
  class Float final : public Value<float> {
   public:
    using Value::Value;
    void fromString(const std::string& text) override;
    void toString(std::string& text) const override;
  };

  // UTF-8 text.
  class String final : public Value<std::wstring> {
   public:
    using Value::Value;
    void fromString(const std::string& text) override;
    void toString(std::string& text) const override;
  };

  // A path or file name in its stored form (toStoredPath), so that a name
  // that is not UTF-8 comes back as its own bytes.
  class Path final : public Value<std::wstring> {
   public:
    using Value::Value;
    void fromString(const std::string& text) override;
    void toString(std::string& text) const override;
  };

  // Saves the section into the document when the owner is destroyed.
  class Saver {
   public:
    Saver(const Config& section, IniFile& document) : section_(section), document_(document) {}
    ~Saver() { section_.save(document_); }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

   private:
    const Config& section_;
    IniFile& document_;
  };

 private:
  const char* name_;
  std::vector<Parameter*> parameters_;
};

}  // namespace System
