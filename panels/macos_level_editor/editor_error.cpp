/*
 * Makes editor errors with the editor domain, code 1 and the message.
 */
#include "panels/macos_level_editor/editor_error.h"

#include <utility>

EditorError editorError(std::string message) {
    return EditorError{kEditorErrorDomain, 1, std::move(message)};
}
