#pragma once
// Pieces both record families use while saving.

#include <exception>

#include "platform/Database.h"

namespace lumora {

// The message of any exception: ours carry it in Message(), others in what().
inline AnsiString ExceptionMessage(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->Message();
    return e.what();
}

// After a failure the original error is what counts; a rollback that fails too (a lost
// connection) must not replace it.
inline void RollbackQuietly(TDatabase* db) {
    if (!db || !db->InTransaction()) return;
    try {
        db->Rollback();
    } catch (const Exception&) {
    }
}

}  // namespace lumora
