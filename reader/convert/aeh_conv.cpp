#include "reader/convert/aeh_conv.h"

#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/folders.h"
#include "reader/render/table/table_spec.h"

namespace convert {

namespace L = engine::layout;

TAEHconv::TAEHconv() : ExportFileName(engine::GetTempFolder() + QStringLiteral("temp")) {}

TAEHconv::~TAEHconv() = default;

engine::TAEHtesto* TAEHconv::CreateImportPage() {
    if (!LinkedAEHset) {
        return nullptr;
    }
    std::unique_ptr<engine::TAEHoggetto> object = LinkedAEHset->NewObject(0);
    object->Record().setInt32(L::page::Background, static_cast<qint32>(ImportPageColour));
    const qint32 index = LinkedAEHset->RegisterObject(std::move(object), 0, -1);
    return index < 0 ? nullptr : LinkedAEHset->GetPage(index);
}

engine::TAEHoggetto* TAEHconv::ResolveMark(quint32 value) const {
    const int kind = engine::idKindByte(static_cast<qint32>(value));
    const qint32 index = engine::idIndex(static_cast<qint32>(value));
    if (kind == engine::LocalIdKindByte) {
        return CurrentText ? CurrentText->ResolveObjectId(static_cast<qint32>(value)) : nullptr;
    }
    if (kind == 0xFF) {
        if (!CurrentIndexList || index >= static_cast<qint32>(CurrentIndexList->size())) {
            return nullptr;
        }
        return (*CurrentIndexList)[static_cast<size_t>(index)].get();
    }
    if (!LinkedAEHset) {
        return nullptr;
    }
    engine::TAEHoggetto* object = LinkedAEHset->GetObjectById(static_cast<qint32>(value));
    return object && !object->IsDeleted() ? object : nullptr;
}

void TAEHconv::reportProgress(int pag, int tot, int phase) {
    if (OnExpProgress) {
        OnExpProgress(*this, pag, tot, phase);
    }
}

void TAEHconv::processEvents() {
    if (ProcessEvents) {
        ProcessEvents();
    }
}

std::unique_ptr<engine::TAEHtesto> TAEHconv::workingCopyOfPage(qint32 page) {
    if (!LinkedAEHset || page < 0) {
        return nullptr;
    }
    engine::TAEHtesto* stored = LinkedAEHset->GetPage(page);
    if (!stored || stored->IsDeleted()) {
        return nullptr;
    }
    return stored->MakeDisplayCopy(true, nullptr, nullptr);
}

void TAEHconv::setCurrent(engine::TAEHtesto* text) {
    CurrentText = text;
    CurrentIndexList = text ? &text->EmbeddedObjects() : nullptr;
}

TableGrid TableGridOf(const engine::TAEHoggetto& table) {
    const render::TableSpec grid = render::TableSpecFromRecord(table.Record());
    const int columns = static_cast<int>(grid.columns.size());
    return {grid.rows * columns, columns};
}

}  // namespace convert
