// The error value of the native panels: a domain, a code and a message the
// editor shows as it is.
#pragma once

#include <string>

struct EditorError {
    std::string domain;
    int code = 0;
    std::string message;
};

inline constexpr const char* kEditorErrorDomain = "MazzleLevelEditor";

EditorError editorError(std::string message);

// The three refusals of a level file being read, and the two of a save.
namespace editor_messages {
inline constexpr const char* kInvalidFile = "Arquivo de níveis inválido.";
inline constexpr const char* kUnknownPiece = "O arquivo contém uma peça desconhecida.";
inline constexpr const char* kInvalidAuthor = "Autor inválido no cabeçalho do arquivo.";
inline constexpr const char* kAuthorNotMacRoman =
    "O autor deve ter até 32 caracteres compatíveis com MacRoman.";
// Formatted with the level's 1-based number.
inline constexpr const char* kMissingPill = "Adicione uma pílula ao labirinto %lu antes de salvar.";
}  // namespace editor_messages
