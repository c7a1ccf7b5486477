// Reflection of SPIR-V with SPIRV-Cross.
#include "platform/gpu/reflection.h"

#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gpu/signature.h"

namespace Platform::Gpu {
namespace {

class Reflector {
 public:
  ~Reflector() {
    if (context_) spvc_context_destroy(context_);
  }

  bool parse(const std::uint32_t* code, std::size_t words) {
    spvc_parsed_ir ir = nullptr;
    return spvc_context_create(&context_) == SPVC_SUCCESS &&
           spvc_context_parse_spirv(context_, code, words, &ir) == SPVC_SUCCESS &&
           spvc_context_create_compiler(context_, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                        &compiler_) == SPVC_SUCCESS;
  }

  bool entryPoint(ShaderReflection* reflection) {
    const spvc_entry_point* entries = nullptr;
    std::size_t count = 0;
    if (spvc_compiler_get_entry_points(compiler_, &entries, &count) != SPVC_SUCCESS || count != 1) return false;
    switch (entries[0].execution_model) {
      case SpvExecutionModelVertex:
        reflection->stage = ShaderStage::Vertex;
        break;
      case SpvExecutionModelFragment:
        reflection->stage = ShaderStage::Pixel;
        break;
      case SpvExecutionModelGLCompute:
        reflection->stage = ShaderStage::Compute;
        for (unsigned i = 0; i < 3; ++i) {
          const unsigned size = spvc_compiler_get_execution_mode_argument_by_index(compiler_, SpvExecutionModeLocalSize, i);
          reflection->threadGroupSize[i] = size != 0 ? size : 1;
        }
        break;
      default:
        return false;
    }
    reflection->entryPoint = entries[0].name;
    return true;
  }

  bool resources(ShaderReflection* reflection, std::vector<ShaderBinding>* bindings) {
    spvc_set active = nullptr;
    spvc_resources resources = nullptr;
    if (spvc_compiler_get_active_interface_variables(compiler_, &active) != SPVC_SUCCESS ||
        spvc_compiler_create_shader_resources_for_active_variables(compiler_, &resources, active) != SPVC_SUCCESS) {
      return false;
    }
    struct Kind {
      spvc_resource_type type;
      ResourceKind kind;
      std::uint32_t base;
    };
    const Kind kinds[] = {
        {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, ResourceKind::ConstantBuffer, kConstantBufferBase},
        {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, ResourceKind::Texture, kTextureBase},
        {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, ResourceKind::Sampler, kSamplerBase},
        {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, ResourceKind::UavTexture, kUavBase},
        {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, ResourceKind::Unsupported, 0},
        {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, ResourceKind::Unsupported, 0},
        {SPVC_RESOURCE_TYPE_PUSH_CONSTANT, ResourceKind::Unsupported, 0},
        {SPVC_RESOURCE_TYPE_ATOMIC_COUNTER, ResourceKind::Unsupported, 0},
    };
    for (const Kind& kind : kinds) {
      const spvc_reflected_resource* list = nullptr;
      std::size_t count = 0;
      if (spvc_resources_get_resource_list_for_type(resources, kind.type, &list, &count) != SPVC_SUCCESS) {
        return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        ShaderBinding binding;
        binding.kind = kind.kind;
        binding.variable = list[i].id;
        binding.binding = spvc_compiler_get_decoration(compiler_, list[i].id, SpvDecorationBinding);
        const std::uint32_t set = spvc_compiler_get_decoration(compiler_, list[i].id, SpvDecorationDescriptorSet);
        spvc_type type = spvc_compiler_get_type_handle(compiler_, list[i].type_id);
        if (set != 0 || binding.binding < kind.base || spvc_type_get_num_array_dimensions(type) != 0) {
          binding.kind = ResourceKind::Unsupported;
        }
        binding.slot = binding.binding - std::min(binding.binding, kind.base);
        BoundResource resource;
        resource.name = list[i].name ? list[i].name : "";
        if (binding.kind == ResourceKind::ConstantBuffer) {
          spvc_type block = spvc_compiler_get_type_handle(compiler_, list[i].base_type_id);
          std::size_t size = 0;
          spvc_compiler_get_declared_struct_size(compiler_, block, &size);
          binding.size = static_cast<std::uint32_t>(size);
          if (resource.name.empty()) resource.name = spvc_compiler_get_name(compiler_, list[i].base_type_id);
        } else if (binding.kind == ResourceKind::Texture || binding.kind == ResourceKind::UavTexture) {
          if (spvc_type_get_image_dimension(type) != SpvDim2D || spvc_type_get_image_arrayed(type) ||
              spvc_type_get_image_multisampled(type)) {
            binding.kind = ResourceKind::Unsupported;
          }
          binding.storageFormat = spvc_type_get_image_storage_format(type);
        }
        resource.kind = binding.kind;
        resource.slot = binding.slot;
        resource.size = binding.size;
        reflection->resources.push_back(resource);
        bindings->push_back(binding);
      }
    }
    return true;
  }

  // The interface as the compiler kept it: what a shader reads and writes.
  bool interface(ShaderReflection* reflection) {
    spvc_resources resources = nullptr;
    if (spvc_compiler_create_shader_resources(compiler_, &resources) != SPVC_SUCCESS) return false;
    struct Entry {
      std::uint32_t id;
      SignatureParameter parameter;
    };
    for (bool input : {true, false}) {
      std::vector<Entry> entries;
      const spvc_reflected_resource* list = nullptr;
      std::size_t count = 0;
      spvc_resources_get_resource_list_for_type(
          resources, input ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
      for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({list[i].id, parameter(list[i].id, list[i].type_id, list[i].name)});
        entries.back().parameter.registerIndex = spvc_compiler_get_decoration(compiler_, list[i].id,
                                                                              SpvDecorationLocation);
      }
      const spvc_reflected_builtin_resource* builtins = nullptr;
      spvc_resources_get_builtin_resource_list_for_type(
          resources, input ? SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT : SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT,
          &builtins, &count);
      for (std::size_t i = 0; i < count; ++i) {
        const spvc_reflected_resource& r = builtins[i].resource;
        entries.push_back({r.id, parameter(r.id, builtins[i].value_type_id, r.name)});
      }
      // Declaration order: the compiler numbers variables as it meets them.
      std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
      for (const Entry& entry : entries) {
        (input ? reflection->inputs : reflection->outputs).push_back(entry.parameter);
      }
    }
    return true;
  }

  bool variables(bool inputs, std::vector<InterfaceVariable>* out) {
    spvc_resources resources = nullptr;
    if (spvc_compiler_create_shader_resources(compiler_, &resources) != SPVC_SUCCESS) return false;
    const spvc_reflected_resource* list = nullptr;
    std::size_t count = 0;
    spvc_resources_get_resource_list_for_type(
        resources, inputs ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
    for (std::size_t i = 0; i < count; ++i) {
      const SignatureParameter p = parameter(list[i].id, list[i].type_id, list[i].name);
      InterfaceVariable v;
      v.id = list[i].id;
      v.semanticName = upper(p.semanticName);
      v.semanticIndex = p.semanticIndex;
      v.componentType = p.componentType;
      v.location = spvc_compiler_get_decoration(compiler_, list[i].id, SpvDecorationLocation);
      out->push_back(v);
    }
    const spvc_reflected_builtin_resource* builtins = nullptr;
    spvc_resources_get_builtin_resource_list_for_type(
        resources, inputs ? SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT : SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT,
        &builtins, &count);
    for (std::size_t i = 0; i < count; ++i) {
      InterfaceVariable v;
      v.id = builtins[i].resource.id;
      v.builtin = true;
      out->push_back(v);
    }
    return true;
  }

 private:
  static std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  SignatureParameter parameter(std::uint32_t id, spvc_type_id typeId, const char* name) {
    SignatureParameter p;
    const char* semantic = spvc_compiler_get_decoration_string(compiler_, id, SpvDecorationUserSemantic);
    splitSemantic(semantic && *semantic ? semantic : (name ? name : ""), &p);
    spvc_type type = spvc_compiler_get_type_handle(compiler_, typeId);
    switch (spvc_type_get_basetype(type)) {
      case SPVC_BASETYPE_FP32:
        p.componentType = ComponentType::Float32;
        break;
      case SPVC_BASETYPE_INT32:
        p.componentType = ComponentType::SInt32;
        break;
      case SPVC_BASETYPE_UINT32:
      case SPVC_BASETYPE_BOOLEAN:
        p.componentType = ComponentType::UInt32;
        break;
      default:
        break;
    }
    const unsigned components = std::clamp(spvc_type_get_vector_size(type), 1u, 4u);
    p.mask = static_cast<std::uint8_t>((1u << components) - 1);
    return p;
  }

  spvc_context context_ = nullptr;
  spvc_compiler compiler_ = nullptr;
};

}  // namespace

HRESULT reflectSpirv(const std::uint32_t* code, std::size_t words, ShaderReflection* reflection,
                     std::vector<ShaderBinding>* bindings) {
  *reflection = ShaderReflection{};
  bindings->clear();
  if (!code || words < 5 || code[0] != 0x07230203u) return E_INVALIDARG;
  Reflector reflector;
  if (!reflector.parse(code, words) || !reflector.entryPoint(reflection) ||
      !reflector.resources(reflection, bindings)) {
    return E_INVALIDARG;
  }
  if (reflection->stage == ShaderStage::Compute) return S_OK;  // compute shaders have no signature
  if (auto declared = embeddedSignature(code, words)) {
    reflection->inputs = std::move(declared->inputs);
    reflection->outputs = std::move(declared->outputs);
  } else if (!reflector.interface(reflection)) {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT interfaceVariables(const std::uint32_t* code, std::size_t words, bool inputs,
                           std::vector<InterfaceVariable>* variables) {
  variables->clear();
  if (!code || words < 5 || code[0] != 0x07230203u) return E_INVALIDARG;
  Reflector reflector;
  if (!reflector.parse(code, words) || !reflector.variables(inputs, variables)) return E_INVALIDARG;
  return S_OK;
}

HRESULT reflectShader(const void* bytecode, std::size_t size, ShaderReflection* reflection) {
  if (!bytecode || !reflection || size % 4 != 0) return E_INVALIDARG;
  std::vector<std::uint32_t> words(size / 4);
  std::memcpy(words.data(), bytecode, size);
  std::vector<ShaderBinding> bindings;
  return reflectSpirv(words.data(), words.size(), reflection, &bindings);
}

}  // namespace Platform::Gpu
