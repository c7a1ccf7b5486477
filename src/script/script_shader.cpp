#include "script/script_shader.h"

#include "media/shader.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

std::size_t nextLineStart(const std::string& text, std::size_t pos) {
  return Effect::scriptLineBounds(text, pos).second;
}

}  // namespace

std::shared_ptr<ScriptShaderList::ShaderList> ScriptShaderList::createShaderList(
    Effect::ScriptEffect::CommonResource& resource) {
  auto list = std::make_shared<ShaderList>();
  const Effect::ScriptSource& script = resource.script;
  std::uint64_t version = 0;
  const std::string text = script.getSource(&version);
  try {
    for (std::size_t pos = 0; pos < text.size();) {
      const bool pixel = text.compare(pos, 15, "--[[pixelshader") == 0;
      const bool compute = !pixel && text.compare(pos, 17, "--[[computeshader") == 0;
      if (!pixel && !compute) {
        pos = nextLineStart(text, pos);
        continue;
      }
      std::size_t at = pos + (pixel ? 15 : 17);
      if (at < text.size() && text[at] == '@') {
        ++at;
        while (at < text.size() && text[at] == ' ') ++at;
      } else {
        at = pos + 4;
      }
      const std::size_t nameStart = at;
      while (at < text.size() && text[at] != ':' && !isControl(text[at])) ++at;
      std::size_t nameEnd = at;
      while (nameEnd > nameStart && text[nameEnd - 1] == ' ') --nameEnd;
      const std::string name = text.substr(nameStart, nameEnd - nameStart);
      if (at < text.size() && text[at] == ':') ++at;
      const std::size_t close = text.find("]]", at);
      if (close == std::string::npos || close == at) break;
      const std::string source = text.substr(at, close - at);
      const std::string sourceName = System::toUtf8(script.folder) + "/" + System::toUtf8(script.name) + "." + name;
      std::unique_ptr<Media::ShaderBase> shader;
      if (pixel) {
        auto made = std::make_unique<Media::PixelShader>();
        made->compile(sourceName.c_str(), source, name.c_str());
        shader = std::move(made);
      } else {
        auto made = std::make_unique<Media::ComputeShader>();
        made->compile(sourceName.c_str(), source, name.c_str());
        shader = std::move(made);
      }
      list->try_emplace(name, std::move(shader));
      pos = nextLineStart(text, close);
    }
  } catch (const std::exception& e) {
    System::Log::warnW("Effect::ScriptEffect::CommonResource::createShaderList", L"script shader load faild [%s]\n%s",
                       script.name.c_str(), System::toWide(e.what()).c_str());
  }
  return resource.keepShaderList(std::move(list), version);
}

namespace {

template <typename Shader>
std::shared_ptr<Shader> findShader(Effect::ScriptEffect::CommonResource& resource, const std::string& name) {
  std::shared_ptr<ScriptShaderList::ShaderList> list = resource.getShaderList();
  if (list == nullptr) list = ScriptShaderList::createShaderList(resource);
  const auto found = list->find(name);
  if (found == list->end()) return nullptr;
  auto* shader = dynamic_cast<Shader*>(found->second.get());
  // Shares the list's ownership: a reload cannot free it under the caller.
  return shader != nullptr ? std::shared_ptr<Shader>(list, shader) : nullptr;
}

}  // namespace

std::shared_ptr<Media::PixelShader> ScriptShaderList::findPixelShader(Effect::ScriptEffect::CommonResource& resource,
                                                                      const std::string& name) {
  return findShader<Media::PixelShader>(resource, name);
}

std::shared_ptr<Media::ComputeShader> ScriptShaderList::findComputeShader(
    Effect::ScriptEffect::CommonResource& resource, const std::string& name) {
  return findShader<Media::ComputeShader>(resource, name);
}

}  // namespace Plugin
