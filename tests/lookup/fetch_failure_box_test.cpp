/*
 * Checks that showFetchFailure turns each FetchFailure (an error kind, a system error code and a
 * path) into exactly one critical message box, and that it calls the after-close callback. The box
 * title carries the error's number and the text carries a description. Codes come from the generic
 * category, so the expected titles use the platform's errno values. A code with no Spanish text of
 * its own falls back to the category's message.
 */
#include "lookup/fetch_failure_box.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/message_box_recorder.h"

namespace miravel::lookup {
namespace {

using Shown = testing::MessageBoxRecorder::Shown;
// Critical icon with the default layout, unlike the right-to-left boxes of the address checks.
constexpr platform::MessageStyle kCritical{platform::MessageIcon::Critical};

// The generic category makes value() equal to the errno constant, which is what the box title
// shows.
std::error_code systemError(int number) { return {number, std::generic_category()}; }

TEST(FetchFailureBox, EachFailureHasItsBoxNumberedWithTheSystemsErrorNumber) {
    struct Row {
        FetchFailure failure;
        Shown box;
    };
    const Row rows[] = {
        {{FetchError::ServerOffline, {}, {}}, {"Servidor fuera de línea", kCritical, "Sin Conexión!"}},
        {{FetchError::TemporaryFileNotCreated, systemError(EACCES), "/tmp/sin-permiso"},
         {"Descripción: No se pudo crear el archivo temporal en /tmp/sin-permiso: Permiso denegado", kCritical,
          "Error # " + std::to_string(EACCES)}},
        {{FetchError::TemporaryFileNotWritten, systemError(ENOSPC), "/tmp/miravel-Xy12ab"},
         {"Descripción: No se pudo escribir el archivo temporal /tmp/miravel-Xy12ab: No queda espacio en el disco",
          kCritical, "Error # " + std::to_string(ENOSPC)}},
        {{FetchError::TemporaryFileNotRead, systemError(EISDIR), "/tmp/miravel-Xy12ab"},
         {"Descripción: El nombre es una carpeta", kCritical, "Error # " + std::to_string(EISDIR)}},
        // A reason without a Spanish description of its own: the system's text.
        {{FetchError::TemporaryFileNotRead, systemError(EPIPE), ""},
         {"Descripción: " + std::generic_category().message(EPIPE), kCritical, "Error # " + std::to_string(EPIPE)}},
    };
    // Each row uses a fresh recorder, so the comparison proves that exactly one box appeared for
    // that failure.
    for (const Row& row : rows) {
        testing::MessageBoxRecorder boxes;
        bool closed = false;
        // The test expects the callback to have run by the time showFetchFailure returns.
        showFetchFailure(boxes, row.failure, [&] { closed = true; });
        EXPECT_EQ(boxes.shown, std::vector<Shown>{row.box}) << row.box.text;
        EXPECT_TRUE(closed) << row.box.text;
    }
}

}  // namespace
}  // namespace miravel::lookup
