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

void ScriptShaderList::createShaderList(Effect::ScriptEffect::CommonResource& resource) {
  auto list = std::make_shared<Effect::ScriptEffect::CommonResource::ShaderList>();
  resource.shaderList = list;
  const Effect::ScriptSource& script = resource.script;
  const std::string& text = script.source;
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
}

Media::PixelShader* ScriptShaderList::findPixelShader(Effect::ScriptEffect::CommonResource& resource,
                                                      const std::string& name) {
  if (resource.shaderList == nullptr) createShaderList(resource);
  const auto found = resource.shaderList->find(name);
  return found == resource.shaderList->end() ? nullptr : dynamic_cast<Media::PixelShader*>(found->second.get());
}

Media::ComputeShader* ScriptShaderList::findComputeShader(Effect::ScriptEffect::CommonResource& resource,
                                                          const std::string& name) {
  if (resource.shaderList == nullptr) createShaderList(resource);
  const auto found = resource.shaderList->find(name);
  return found == resource.shaderList->end() ? nullptr : dynamic_cast<Media::ComputeShader*>(found->second.get());
}

}  // namespace Plugin
