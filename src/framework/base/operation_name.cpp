#include "framework/base/file_log.h"

namespace pellix {
namespace {

constexpr std::string_view kScope = "::";
constexpr std::string_view kClangAnonymous = "(anonymous namespace)";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What stands between the return type and the first parameter list. A lambda's own part of the
// signature comes after that list.
std::string_view QualifiedName(std::string_view signature) {
  size_t start = 0;
  int template_depth = 0;
  for (size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    template_depth += (c == '<') - (c == '>');
    if (template_depth > 0) continue;
    if (StartsWith(signature.substr(i), kClangAnonymous)) {
      i += kClangAnonymous.size() - 1;
    } else if (c == '(') {
      return signature.substr(start, i - start);
    } else if (c == ' ' || c == '*' || c == '&') {
      start = i + 1;
    }
  }
  return signature;
}

// Classes begin with a capital; namespaces, the anonymous one included, don't.
std::string_view WithoutNamespaces(std::string_view name) {
  for (size_t scope = name.find(kScope); scope != std::string_view::npos;
       scope = name.find(kScope)) {
    if (name.front() >= 'A' && name.front() <= 'Z') break;
    name.remove_prefix(scope + kScope.size());
  }
  return name;
}

}  // namespace

OperationName::OperationName(std::string_view signature) noexcept {
  size_t length = 0;
  int template_depth = 0;
  for (const char c : WithoutNamespaces(QualifiedName(signature))) {
    template_depth += c == '<';
    if (template_depth == 0 && length + 1 < sizeof text_) text_[length++] = c;
    template_depth -= c == '>';
  }
  text_[length] = '\0';
}

}  // namespace pellix
