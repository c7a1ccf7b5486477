#include "system/config.h"

#include "system/file.h"
#include "system/text.h"

namespace System {

void Config::load(const IniFile& document) {
  if (name_ == nullptr || name_[0] == '\0') return;
  if (!document.hasSection(name_)) {
    for (Parameter* p : parameters_) p->reset();
    return;
  }
  const IniFile::SectionRef section = document.getSection(name_);
  for (Parameter* p : parameters_) {
    const IniFile::VALUE* value = section.find(p->key());
    if (value == nullptr) {
      p->reset();
      continue;
    }
    try {
      p->fromString(value->text);
    } catch (...) {
      p->reset();
    }
  }
}

void Config::save(IniFile& document) const {
  if (name_ == nullptr || name_[0] == '\0') return;
  std::string text;
  for (const Parameter* p : parameters_) {
    p->toString(text);
    document.getValue(name_, p->key()).text = text;
  }
}

void Config::Int::fromString(const std::string& text) {
  if (!parseLeadingInt(text, *variable_)) reset();
}

void Config::Int::toString(std::string& text) const { text = format("%d", *variable_); }

void Config::SharedInt::fromString(const std::string& text) {
  std::int32_t value = 0;
  if (parseLeadingInt(text, value)) {
    variable_->store(value);
  } else {
    reset();
  }
}

void Config::SharedInt::toString(std::string& text) const { text = format("%d", variable_->load()); }

void Config::Float::fromString(const std::string& text) {
  if (!parseLeadingFloat(text, *variable_)) reset();
}

void Config::Float::toString(std::string& text) const { text = format("%f", static_cast<double>(*variable_)); }

void Config::String::fromString(const std::string& text) { *variable_ = toWide(text); }

void Config::String::toString(std::string& text) const { text = toUtf8(*variable_); }

void Config::Path::fromString(const std::string& text) { *variable_ = fromStoredPath(text); }

void Config::Path::toString(std::string& text) const { text = toStoredPath(*variable_); }

}  // namespace System
