// HLSL to SPIR-V with shaderc, with the layer's register layout.
#include "platform/gpu/compiler.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gpu/reflection.h"
#include "platform/gpu/signature.h"

namespace Platform::Gpu {
namespace {

// An #include resolved relative to the folder of the file that asks for it.
struct Included {
  shaderc_include_result result{};
  std::string name;
  std::string content;
};

shaderc_include_result* resolveInclude(void*, const char* requested, int, const char* requesting, std::size_t) {
  auto* included = new Included;
  std::string base = requesting ? requesting : "";
  for (char& c : base) c = c == '\\' ? '/' : c;
  std::string file = requested ? requested : "";
  for (char& c : file) c = c == '\\' ? '/' : c;
  const std::size_t slash = base.rfind('/');
  included->name = file.starts_with('/') || slash == std::string::npos ? file : base.substr(0, slash + 1) + file;
  std::ifstream in(included->name, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    included->content = text.str();
    included->result.source_name = included->name.c_str();
    included->result.source_name_length = included->name.size();
  } else {
    included->content = "cannot open include file: " + included->name;
  }
  included->result.content = included->content.c_str();
  included->result.content_length = included->content.size();
  included->result.user_data = included;
  return &included->result;
}

void releaseInclude(void*, shaderc_include_result* result) { delete static_cast<Included*>(result->user_data); }

struct CompilerDeleter {
  void operator()(shaderc_compiler* c) const { shaderc_compiler_release(c); }
};
struct OptionsDeleter {
  void operator()(shaderc_compile_options* o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
  void operator()(shaderc_compilation_result* r) const { shaderc_result_release(r); }
};
using ResultPtr = std::unique_ptr<shaderc_compilation_result, ResultDeleter>;

}  // namespace

HRESULT compileShader(std::string_view source, const std::string& sourceName, const std::string& entryPoint,
                      const std::string& profile, std::uint32_t flags, std::vector<std::uint32_t>* bytecode,
                      std::string* messages) {
  if (!bytecode || !messages) return E_INVALIDARG;
  bytecode->clear();
  messages->clear();
  shaderc_shader_kind kind;
  if (profile == "ps_5_0") {
    kind = shaderc_fragment_shader;
  } else if (profile == "vs_5_0") {
    kind = shaderc_vertex_shader;
  } else if (profile == "cs_5_0") {
    kind = shaderc_compute_shader;
  } else {
    *messages = sourceName + ": error: unsupported target profile '" + profile + "'";
    return E_FAIL;
  }
  std::unique_ptr<shaderc_compiler, CompilerDeleter> compiler(shaderc_compiler_initialize());
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(shaderc_compile_options_initialize());
  if (!compiler || !options) return E_OUTOFMEMORY;
  shaderc_compile_options* o = options.get();
  shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
  shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  shaderc_compile_options_set_hlsl_io_mapping(o, true);
  shaderc_compile_options_set_hlsl_functionality1(o, true);
  shaderc_compile_options_set_auto_bind_uniforms(o, true);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_buffer, kConstantBufferBase);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_texture, kTextureBase);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_sampler, kSamplerBase);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_image, kUavBase);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_unordered_access_view, kUavBase);
  // Legalisation only (HLSL always gets it): the driver optimises, and names stay for reflection.
  shaderc_compile_options_set_optimization_level(o, shaderc_optimization_level_zero);
  if (flags & COMPILE_WARNINGS_ARE_ERRORS) shaderc_compile_options_set_warnings_as_errors(o);
  shaderc_compile_options_set_include_callbacks(o, resolveInclude, releaseInclude, nullptr);

  const std::string text(source);
  // The preprocessed text keeps the ordered view types, which the signature
  // records; the code is compiled with them defined away.
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> codeOptions(shaderc_compile_options_clone(o));
  if (!codeOptions) return E_OUTOFMEMORY;
  for (const auto& type : kOrderedViewTypes)
    shaderc_compile_options_add_macro_definition(codeOptions.get(), type[0], std::strlen(type[0]), type[1],
                                                 std::strlen(type[1]));
  ResultPtr result(shaderc_compile_into_spv(compiler.get(), text.data(), text.size(), kind, sourceName.c_str(),
                                            entryPoint.c_str(), codeOptions.get()));
  if (!result) return E_OUTOFMEMORY;
  if (const char* message = shaderc_result_get_error_message(result.get())) *messages = message;
  if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) return E_FAIL;

  const std::size_t size = shaderc_result_get_length(result.get());
  bytecode->resize(size / 4);
  std::memcpy(bytecode->data(), shaderc_result_get_bytes(result.get()), size);
  if (kind != shaderc_compute_shader) {
    ResultPtr preprocessed(shaderc_compile_into_preprocessed_text(compiler.get(), text.data(), text.size(), kind,
                                                                  sourceName.c_str(), entryPoint.c_str(), o));
    if (preprocessed &&
        shaderc_result_get_compilation_status(preprocessed.get()) == shaderc_compilation_status_success) {
      const std::string_view expanded(shaderc_result_get_bytes(preprocessed.get()),
                                      shaderc_result_get_length(preprocessed.get()));
      if (auto signature = parseSignature(expanded, entryPoint)) *bytecode = embedSignature(*bytecode, *signature);
    }
  }
  return S_OK;
}

}  // namespace Platform::Gpu
