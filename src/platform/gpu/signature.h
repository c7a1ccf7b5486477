#pragma once
// Internal: the declared signature of an HLSL entry point.
//
// The SPIR-V compiler keeps only the inputs a shader reads, but a shader's
// signature (what decides how it is drawn, or the layout of its vertices)
// holds every declared parameter. So the signature is read from the
// preprocessed source and carried in the SPIR-V as OpModuleProcessed strings,
// which devices ignore and reflection reads.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gpu/compiler.h"

namespace Platform::Gpu {

struct DeclaredSignature {
  std::vector<SignatureParameter> inputs;
  std::vector<SignatureParameter> outputs;
  // The shader declares rasterizer-ordered views: fragments of one pixel
  // must reach them in drawing order.
  bool orderedViews = false;
};

// The HLSL names of the rasterizer-ordered view types, which the SPIR-V
// compiler does not know: the code is compiled with each defined as the
// unordered type of the same shape, and the order is kept by the layer.
inline constexpr const char* kOrderedViewTypes[][2] = {
    {"RasterizerOrderedTexture2D", "RWTexture2D"},
    {"RasterizerOrderedBuffer", "RWBuffer"},
};

// True when preprocessed HLSL (without those definitions) declares an
// ordered view.
bool declaresOrderedViews(std::string_view source);

// Reads the parameters (and the semantic of the return value) of the
// function `entryPoint` in preprocessed HLSL, flattening structures in member
// order. Empty when the declaration cannot be read.
std::optional<DeclaredSignature> parseSignature(std::string_view source, std::string_view entryPoint);

// SPIR-V with the signature added as OpModuleProcessed strings.
std::vector<std::uint32_t> embedSignature(const std::vector<std::uint32_t>& code, const DeclaredSignature& signature);

// The signature carried by SPIR-V, if any.
std::optional<DeclaredSignature> embeddedSignature(const std::uint32_t* code, std::size_t words);

// "TEXCOORD12" -> ("TEXCOORD", 12); system values get their usual spelling.
void splitSemantic(std::string_view semantic, SignatureParameter* parameter);

}  // namespace Platform::Gpu
