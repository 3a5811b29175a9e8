/*
 * Implements the parameter store. Each record is a shared Entry reached through order_ (insertion
 * order) and byName_, both guarded by mutex_; listener lists live in listeners_ under one
 * process-wide mutex that also guards each listener's set of stores. Typed sets pass through Set
 * (changing callback, swap in the value, write callback with rollback and possible read-back, mark
 * known, echo, notify), and typed gets pass through Get (read callback updating the known flag,
 * echo) before copying out under the lock. Callbacks and listeners run with neither mutex held,
 * and each caller holds its own EntryPtr, so a record cleared meanwhile stays valid.
 */
#include "orvmisc/OrvParamStorage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

/// Guards every listener registration of every store and the listeners' store sets, so a
/// listener can leave all its stores when it dies.
std::mutex& ListenerMutex()
{
    // A function-local static, built on first use: one mutex for every store in the process, so a
    // dying listener can sweep all of its stores under a single lock.
    static std::mutex mutex;
    return mutex;
}

bool ValidName(const char* name)
{
    // Refuses a null or empty name, and one longer than kOrvParamNameMax characters; a name of
    // exactly kOrvParamNameMax characters passes.
    return name && *name && std::strlen(name) <= kOrvParamNameMax;
}

/// Set by a write callback of this thread whose write got no answer (WriteOutcomeUnknown).
thread_local bool t_writeOutcomeUnknown = false;

}  // namespace

// One value of one type for Set, used both for the incoming value and for the snapshot of the old
// one; only the member that matches `type` is meaningful.
struct OrvParamStorage::NewValue {
    std::int32_t type = OrvParam_Int;
    std::int64_t n = 0;
    double d = 0;
    std::uint8_t b = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;

    /// What the changing and echo callbacks receive.
    const void* Pointer() const
    {
        // String passes its text with a terminating zero; every type other than Int, Bool, Float
        // and String is treated as a byte block.
        switch (type) {
        case OrvParam_Int: return &n;
        case OrvParam_Bool: return &b;
        case OrvParam_Float: return &d;
        case OrvParam_String: return text.c_str();
        default: return bytes.data();
        }
    }

    // Copies the record's current value of this type, so Set can restore it when the write is
    // refused.
    void TakeFrom(const _OrvStParam& param)
    {
        switch (type) {
        case OrvParam_Int: n = param.value.n; break;
        case OrvParam_Bool: b = param.value.b.value; break;
        case OrvParam_Float: d = param.value.d; break;
        case OrvParam_String: text = param.text; break;
        default: bytes = param.array; break;
        }
    }

    // Writes this value into the record; Set uses it both to apply the new value and to roll back
    // to the old one.
    void StoreInto(_OrvStParam& param) const
    {
        switch (type) {
        case OrvParam_Int: param.value.n = n; break;
        case OrvParam_Bool: param.value.b.value = b; break;
        case OrvParam_Float: param.value.d = d; break;
        case OrvParam_String: param.text = text; break;
        default: param.array = bytes; break;
        }
    }
};

// ownerId_ is handed as the first argument to every changing, write, read and echo callback.
OrvParamStorage::OrvParamStorage(std::uint32_t ownerId) : ownerId_(ownerId) {}

OrvParamStorage::~OrvParamStorage()
{
    // Erases this store from every registered listener's store set, so a listener destroyed later
    // never reaches a store that is gone.
    std::lock_guard lock(ListenerMutex());
    for (auto& [name, list] : listeners_)
        for (OrvParamListener* listener : list)
            listener->stores_.erase(this);
    listeners_.clear();
}

OrvParamStorage::EntryPtr OrvParamStorage::Find(const char* name) const
{
    // The copy of the shared pointer taken under the lock keeps the record alive for the caller
    // even if ClearStorage drops it from the store afterwards.
    if (!name)
        return nullptr;
    std::lock_guard lock(mutex_);
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int OrvParamStorage::AddParam(const _OrvStParam& param)
{
    // Besides ValidName, the name must end inside the record's fixed name array.
    if (!ValidName(param.name) || std::memchr(param.name, 0, sizeof param.name) == nullptr)
        return kOrvParamBadArgument;
    auto entry = std::make_shared<Entry>();
    entry->param = param;
    // A value the store reads from nowhere is its own, hence known.
    entry->known = param.read == nullptr;
    std::lock_guard lock(mutex_);
    // On a duplicate name, the new entry is dropped before order_ is touched, so both containers
    // always hold the same records.
    if (!byName_.emplace(param.name, entry).second)
        return kOrvParamExists;
    order_.push_back(std::move(entry));
    return 0;
}

int OrvParamStorage::ClearStorage()
{
    // listeners_ is left alone, so registrations by name still apply to records of the same name
    // added later.
    std::vector<EntryPtr> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(order_);
        byName_.clear();
    }
    // Records die here, outside the lock; a record a callback is running on is kept alive by
    // the callback's own reference.
    return 0;
}

int OrvParamStorage::GetParamData(const char* name, _OrvStParam* out) const
{
    if (!out)
        return kOrvParamBadArgument;
    EntryPtr entry = Find(name);
    if (!entry)
        return kOrvParamUnknown;
    // Find takes and releases mutex_ itself, so the lock is taken again for the copy; the held
    // pointer keeps the record valid even if it was cleared in between.
    std::lock_guard lock(mutex_);
    *out = entry->param;
    return 0;
}

int OrvParamStorage::LinkParamData(const char* name, const void* block, std::size_t size)
{
    // A null block of size 0 is accepted and leaves an empty link that still counts as linked.
    if (!block && size)
        return kOrvParamBadArgument;
    EntryPtr entry = Find(name);
    if (!entry)
        return kOrvParamUnknown;
    std::lock_guard lock(mutex_);
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    entry->link.assign(bytes, bytes + size);
    entry->linked = true;
    return 0;
}

int OrvParamStorage::GetLinkedData(const char* name, void* block, std::size_t size) const
{
    if (!block && size)
        return kOrvParamBadArgument;
    EntryPtr entry = Find(name);
    if (!entry)
        return kOrvParamUnknown;
    std::lock_guard lock(mutex_);
    if (!entry->linked)
        return kOrvParamNoLink;
    // For example, a 4-byte link read into 10 bytes copies 4 and zeroes the other 6; a 10-byte
    // link read into 4 bytes copies only the first 4.
    const std::size_t copied = std::min(size, entry->link.size());
    if (copied)
        std::memcpy(block, entry->link.data(), copied);
    if (size > copied)
        std::memset(static_cast<std::uint8_t*>(block) + copied, 0, size - copied);
    return 0;
}

int OrvParamStorage::AddParamChangedListener(const char* name, OrvParamListener* listener)
{
    if (!ValidName(name) || !listener)
        return kOrvParamBadArgument;
    std::lock_guard lock(ListenerMutex());
    // A list is made even for a name with no record yet, so a listener can register before
    // AddParam.
    auto& list = listeners_[name];
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
    // stores_ is a set, so registering the same store again under another name adds nothing.
    listener->stores_.insert(this);
    return 0;
}

int OrvParamStorage::RemoveParamChangedListener(const char* name, OrvParamListener* listener)
{
    if (!name || !listener)
        return kOrvParamBadArgument;
    std::lock_guard lock(ListenerMutex());
    auto it = listeners_.find(name);
    if (it == listeners_.end())
        return 0;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    if (list.empty())
        listeners_.erase(it);
    // The store leaves the listener's set only when no other name of this store still holds the
    // listener; otherwise ForgetListener would no longer sweep this store.
    const bool elsewhere = std::any_of(listeners_.begin(), listeners_.end(), [&](const auto& item) {
        return std::find(item.second.begin(), item.second.end(), listener) != item.second.end();
    });
    if (!elsewhere)
        listener->stores_.erase(this);
    return 0;
}

// Static because the listener's destructor has no store at hand: it sweeps every name of each
// store the listener recorded and erases lists left empty. A destroyed store already removed
// itself from the set.
void OrvParamStorage::ForgetListener(OrvParamListener* listener)
{
    std::lock_guard lock(ListenerMutex());
    for (OrvParamStorage* store : listener->stores_) {
        for (auto it = store->listeners_.begin(); it != store->listeners_.end();) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), listener), list.end());
            it = list.empty() ? store->listeners_.erase(it) : std::next(it);
        }
    }
    listener->stores_.clear();
}

void OrvParamStorage::Notify(const std::string& name, const _OrvStParam* param, bool known)
{
    // The list is copied and the lock released before any call, since a listener may register or
    // remove listeners, which takes the same lock and changes the list.
    std::vector<OrvParamListener*> snapshot;
    {
        std::lock_guard lock(ListenerMutex());
        auto it = listeners_.find(name);
        if (it == listeners_.end())
            return;
        snapshot = it->second;
    }
    for (OrvParamListener* listener : snapshot) {
        // A listener earlier in the run may have removed (or destroyed) a later one.
        {
            std::lock_guard lock(ListenerMutex());
            auto it = listeners_.find(name);
            if (it == listeners_.end() ||
                std::find(it->second.begin(), it->second.end(), listener) == it->second.end())
                continue;
        }
        // The default OnParamReading forwards only known values to OnParamChanged.
        listener->OnParamReading(param, known);
    }
}

// Listeners hear only a transition from known to unknown. For example, a known record whose read
// now fails notifies with known false; a second failure, or a read that succeeds, notifies nobody
// here. The notification runs after mutex_ is released.
void OrvParamStorage::SetKnown(const EntryPtr& entry, bool known)
{
    bool lost = false;
    {
        std::lock_guard lock(mutex_);
        lost = entry->known && !known;
        entry->known = known;
    }
    if (lost)
        Notify(entry->param.name, &entry->param, false);
}

bool OrvParamStorage::IsKnown(const char* name) const
{
    EntryPtr entry = Find(name);
    if (!entry)
        return false;
    std::lock_guard lock(mutex_);
    return entry->known;
}

// Answers from the stored value without running the read callback; a Bool answers 0 or 1.
std::optional<std::int64_t> OrvParamStorage::KnownInt(const char* name) const
{
    EntryPtr entry = Find(name);
    if (!entry)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const _OrvStParam& p = entry->param;
    if (!entry->known || (p.type != OrvParam_Int && p.type != OrvParam_Bool))
        return std::nullopt;
    return p.type == OrvParam_Bool ? (p.value.b.value != 0 ? 1 : 0) : p.value.n;
}

std::optional<double> OrvParamStorage::KnownFloat(const char* name) const
{
    EntryPtr entry = Find(name);
    if (!entry)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!entry->known || entry->param.type != OrvParam_Float)
        return std::nullopt;
    return entry->param.value.d;
}

// Goes through the virtual GetParamInt, so the read callback runs; the failing result code is
// dropped and only nothing is answered.
std::optional<std::int64_t> OrvParamStorage::ReadInt(const char* name)
{
    std::int64_t value = 0;
    if (GetParamInt(name, &value) != 0)
        return std::nullopt;
    return value;
}

std::optional<bool> OrvParamStorage::ReadBool(const char* name)
{
    bool value = false;
    if (GetParamBool(name, &value) != 0)
        return std::nullopt;
    return value;
}

std::optional<double> OrvParamStorage::ReadFloat(const char* name)
{
    double value = 0;
    if (GetParamFloat(name, &value) != 0)
        return std::nullopt;
    return value;
}

// An unknown name is ignored without error.
void OrvParamStorage::ForgetReading(const char* name)
{
    if (EntryPtr entry = Find(name))
        SetKnown(entry, false);
}

void OrvParamStorage::ForgetAllReadings()
{
    // The list is copied under the lock and then walked without it, because SetKnown locks mutex_
    // itself and may call listeners.
    std::vector<EntryPtr> entries;
    {
        std::lock_guard lock(mutex_);
        entries = order_;
    }
    for (const EntryPtr& entry : entries)
        SetKnown(entry, false);
}

int OrvParamStorage::Set(const char* name, const NewValue& value, bool notify)
{
    EntryPtr entry = Find(name);  // keeps the record alive through every callback below
    if (!entry)
        return kOrvParamUnknown;
    _OrvStParam* param = &entry->param;
    // A type mismatch is refused before any callback runs.
    if (param->type != value.type)
        return kOrvParamWrongType;
    // The name is copied before any callback runs, so the notification uses the name as it was at
    // the start.
    const std::string key = param->name;

    // A non-zero answer vetoes before anything is stored, so value and known flag stay as they
    // were; for example, kOrvParamUnchanged is answered as it is.
    if (param->changing) {
        const int result = param->changing(ownerId_, param, value.Pointer());
        if (result != 0)
            return result;
    }
    NewValue before;
    before.type = value.type;
    {
        std::lock_guard lock(mutex_);
        before.TakeFrom(*param);
        value.StoreInto(*param);
    }
    if (param->write) {
        // A set made inside the callback keeps its own mark.
        const bool outer = std::exchange(t_writeOutcomeUnknown, false);
        const int result = param->write(ownerId_, param);
        // The outer mark is restored, and outcomeUnknown holds only what this write callback
        // itself flagged; for example, a nested Set inside the callback restores the cleared mark
        // before the callback returns.
        const bool outcomeUnknown = std::exchange(t_writeOutcomeUnknown, outer);
        // On a refused write, echo and listeners are skipped and the write's own result is
        // answered.
        if (result != 0) {
            // The camera did not take the value: the record keeps the one it held.
            {
                std::lock_guard lock(mutex_);
                before.StoreInto(*param);
            }
            // Or it may have: what it holds is read back.
            if (outcomeUnknown)
                ReadBack(entry, notify);
            return result;
        }
    }
    {
        // Reached after a successful write, or when the record has no write callback.
        std::lock_guard lock(mutex_);
        entry->known = true;
    }
    // The echo gets the new value from NewValue, which the record now also holds.
    if (param->echo)
        param->echo(ownerId_, param, value.Pointer());
    if (notify)
        Notify(key, param);
    return 0;
}

int OrvParamStorage::SetParamInt(const char* name, std::int64_t value, bool notify)
{
    NewValue v;
    v.type = OrvParam_Int;
    v.n = value;
    return Set(name, v, notify);
}

int OrvParamStorage::SetParamBool(const char* name, bool value, bool notify)
{
    NewValue v;
    v.type = OrvParam_Bool;
    // Booleans are stored as 1 or 0, never any other byte.
    v.b = value ? 1 : 0;
    return Set(name, v, notify);
}

int OrvParamStorage::SetParamFloat(const char* name, double value, bool notify)
{
    NewValue v;
    v.type = OrvParam_Float;
    v.d = value;
    return Set(name, v, notify);
}

int OrvParamStorage::SetParamString(const char* name, const char* value, bool notify)
{
    if (!value)
        return kOrvParamBadArgument;
    NewValue v;
    v.type = OrvParam_String;
    v.text = value;
    return Set(name, v, notify);
}

int OrvParamStorage::SetParamArray(const char* name, const void* block, std::size_t size, bool notify)
{
    // A null block of size 0 sets an empty array.
    if (!block && size)
        return kOrvParamBadArgument;
    NewValue v;
    v.type = OrvParam_Array;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    v.bytes.assign(bytes, bytes + size);
    return Set(name, v, notify);
}

int OrvParamStorage::Get(const char* name, bool (*typeOk)(std::int32_t), EntryPtr& entry)
{
    entry = Find(name);
    if (!entry)
        return kOrvParamUnknown;
    _OrvStParam* param = &entry->param;
    if (!typeOk(param->type))
        return kOrvParamWrongType;
    // The read's result decides the known flag, so a known value whose read fails notifies its
    // listeners; on failure, echo is skipped.
    if (param->read) {
        const int result = param->read(ownerId_, param);
        SetKnown(entry, result == 0);
        if (result != 0)
            return result;
    }
    if (param->echo) {
        const void* current = nullptr;
        // The echo gets a pointer to the record's live value: text, array bytes, or the value
        // union for the scalar types.
        switch (param->type) {
        case OrvParam_String: current = param->text.c_str(); break;
        case OrvParam_Array: current = param->array.data(); break;
        default: current = &param->value; break;
        }
        param->echo(ownerId_, param, current);
    }
    return 0;
}

template <typename T, typename Extract>
int OrvParamStorage::GetTyped(const char* name, T* out, bool (*typeOk)(std::int32_t), Extract extract)
{
    if (!out)
        return kOrvParamBadArgument;
    EntryPtr entry;
    const int result = Get(name, typeOk, entry);
    if (result != 0)
        return result;
    // `out` is written only after Get succeeded, under the lock, so it is untouched on any
    // failure.
    std::lock_guard lock(mutex_);
    *out = extract(entry->param);
    return 0;
}

int OrvParamStorage::GetParamInt(const char* name, std::int64_t* out)
{
    return GetTyped(
        name, out, [](std::int32_t t) { return t == OrvParam_Int || t == OrvParam_Bool; },
        [](const _OrvStParam& p) -> std::int64_t {
            return p.type == OrvParam_Bool ? (p.value.b.value != 0 ? 1 : 0) : p.value.n;
        });
}

int OrvParamStorage::GetParamBool(const char* name, bool* out)
{
    return GetTyped(
        name, out, [](std::int32_t t) { return t == OrvParam_Bool; },
        [](const _OrvStParam& p) { return p.value.b.value != 0; });
}

int OrvParamStorage::GetParamFloat(const char* name, double* out)
{
    return GetTyped(
        name, out, [](std::int32_t t) { return t == OrvParam_Float; }, [](const _OrvStParam& p) { return p.value.d; });
}

int OrvParamStorage::GetParamString(const char* name, char* buffer, std::size_t* length)
{
    // A non-null buffer of length 0 is refused, since it has no room for the terminating zero.
    if (!length || (buffer && *length == 0))
        return kOrvParamBadArgument;
    EntryPtr entry;
    const int result = Get(name, [](std::int32_t t) { return t == OrvParam_String; }, entry);
    if (result != 0)
        return result;
    std::lock_guard lock(mutex_);
    const std::string& text = entry->param.text;
    if (!buffer) {
        *length = text.size();
        return 0;
    }
    // For example, "hello" into a buffer of 4 copies "hel" plus a zero and sets *length to 3; a
    // null buffer only reports 5.
    const std::size_t copied = std::min(text.size(), *length - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    *length = copied;
    return 0;
}

int OrvParamStorage::GetParamArray(const char* name, void* block, std::size_t* size)
{
    if (!size)
        return kOrvParamBadArgument;
    EntryPtr entry;
    const int result = Get(name, [](std::int32_t t) { return t == OrvParam_Array; }, entry);
    if (result != 0)
        return result;
    std::lock_guard lock(mutex_);
    const auto& bytes = entry->param.array;
    if (!block) {
        *size = bytes.size();
        return 0;
    }
    // Truncation is silent: a 10-byte array read into 4 bytes copies 4, sets *size to 4 and
    // answers 0.
    const std::size_t copied = std::min(bytes.size(), *size);
    if (copied)
        std::memcpy(block, bytes.data(), copied);
    *size = copied;
    return 0;
}

int OrvParamStorage::ChangeDir(const char*) { return kOrvParamNotSupported; }
int OrvParamStorage::GetDir(char*, std::size_t) { return kOrvParamNotSupported; }
int OrvParamStorage::UpdateToObject() { return kOrvParamNotSupported; }
int OrvParamStorage::UpdateFromObject() { return kOrvParamNotSupported; }

int OrvParamStorage::GetParametersList(_OrvStParam* list, std::size_t* count)
{
    if (!count)
        return kOrvParamBadArgument;
    std::lock_guard lock(mutex_);
    if (!list) {
        *count = order_.size();
        return 0;
    }
    // For example, 5 records and *count 3 fill 3 records, set *count to 3 and answer
    // kOrvParamTooSmall; each record is copied whole, texts included.
    const std::size_t filled = std::min(*count, order_.size());
    for (std::size_t i = 0; i < filled; ++i)
        list[i] = order_[i]->param;
    *count = filled;
    return filled < order_.size() ? kOrvParamTooSmall : 0;
}

void OrvParamStorage::StoreBytes(_OrvStParam& param, const void* bytes, std::size_t size)
{
    switch (param.type) {
    case OrvParam_Int:
    case OrvParam_Float:
        // Int and Float copy 8 raw bytes into the value union; SetParam has already checked the
        // size.
        std::memcpy(&param.value, bytes, 8);
        break;
    case OrvParam_Bool:
        param.value.b.value = *static_cast<const std::uint8_t*>(bytes) != 0 ? 1 : 0;
        break;
    case OrvParam_String: {
        const char* text = static_cast<const char*>(bytes);
        // The text stops at the first zero or at `size`, whichever comes first.
        param.text.assign(text, ::strnlen(text, size));
        break;
    }
    default: {
        const auto* data = static_cast<const std::uint8_t*>(bytes);
        param.array.assign(data, data + size);
        break;
    }
    }
}

// Only sets this thread's mark; Set clears it before the write callback and reads it right after.
void OrvParamStorage::WriteOutcomeUnknown() { t_writeOutcomeUnknown = true; }

void OrvParamStorage::ReadBack(const EntryPtr& entry, bool notify)
{
    _OrvStParam* param = &entry->param;
    // Without a read callback or read access the result is kOrvParamNotSupported, which makes the
    // record unknown and may notify its loss.
    const bool readable = param->read && (param->access & OrvParam_Read) != 0;
    const int result = readable ? param->read(ownerId_, param) : kOrvParamNotSupported;
    SetKnown(entry, result == 0);
    if (result == 0 && notify)
        Notify(param->name, param);
}

void OrvParamStorage::NotifyStored(const char* name)
{
    EntryPtr entry = Find(name);  // keeps the record alive through the listeners
    if (!entry)
        return;
    {
        std::lock_guard lock(mutex_);
        // Marks the record known directly, so this path never sends a notification of loss.
        entry->known = true;
    }
    Notify(entry->param.name, &entry->param);
}

int OrvParamStorage::SetParam(_OrvStParam* param, const void* bytes, std::size_t size)
{
    if (!param || (!bytes && size))
        return kOrvParamBadArgument;
    const bool fixed = param->type == OrvParam_Int || param->type == OrvParam_Float;
    if ((fixed && size != 8) || (param->type == OrvParam_Bool && size != 1))
        return kOrvParamBadArgument;
    // Find locks mutex_ itself, and std::mutex is not recursive, so the lookup must come before
    // the lock.
    EntryPtr entry = Find(param->name);
    std::lock_guard lock(mutex_);
    StoreBytes(*param, bytes, size);
    // The stored record is also updated only when `param` is a separate copy of the same type; no
    // callback runs and the known flag is left as it was.
    if (entry && &entry->param != param && entry->param.type == param->type)
        StoreBytes(entry->param, bytes, size);
    return 0;
}
