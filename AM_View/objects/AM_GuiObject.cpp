/*
 * Carries text to and from the fields of editor objects through property records that point
 * straight at those fields. Property_string keeps the records of the last object it set in a
 * per-thread cache, which the interface's destructor and forgetDescription clear.
 * writePropertyLines asks for fresh records and writes values in the forms Property_string reads
 * back: numbers, list names, texts, YES or NO. The rest gives objects their names, flags and
 * messages, and walks the tree through first child and next sibling.
 */
#include "AM_View/objects/AM_GuiObject.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <limits>

#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Property_string describes an object once and keeps its records while the same object
// is set again, as skin readers set property after property of one object.
struct PropertyCache
{
    // Compared by address only and not owned; null while nothing is cached.
    iView_PropertyInterface* object = nullptr;
    // The value pointers in here lead into the object's own fields, so the records hold good only
    // while that object lives and keeps the same set of properties.
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    std::int32_t count = 0;
};

PropertyCache& propertyCache()
{
    // Per thread: the cable cache's worker makes and drops colours of its own, whose
    // destructors look here while the editor thread describes its objects.
    static thread_local PropertyCache cache;
    return cache;
}

// describeProperties into room for kMaxProperties records; a count outside the room is
// the declaring object's fault and is cut to it.
std::int32_t describeInto(iView_PropertyInterface* object, AM_View_Property* records)
{
    const std::int32_t n = object->describeProperties(records);
    // A negative answer counts as no records, and an answer of 70 is logged and cut to 64, so
    // callers can loop up to the result without a check of their own.
    if (n < 0) return 0;
    if (n > iView_PropertyInterface::kMaxProperties)
    {
        AM_STD::logPrintf("WARNING: describeProperties answered %d records, room for %d", n,
                          iView_PropertyInterface::kMaxProperties);
        return iView_PropertyInterface::kMaxProperties;
    }
    return n;
}

// The entries of a name list before its empty end.
std::int32_t nameListLength(const AM_Name32* list)
{
    // A null list has length 0. Any other list must end with an entry whose first character is
    // zero, as nothing else stops the count.
    std::int32_t n = 0;
    if (list)
        while (list[n].text[0])
            ++n;
    return n;
}

// Siblings are taken in a loop and children by recursion, so the stack grows with the depth of the
// tree and not with the length of a sibling list. A node with the right name that is no
// AM_GuiObject is passed over, but its children are still searched.
AM_GuiObject* findIn(AM_Tree* node, const char* name)
{
    for (; node; node = node->getNext())
    {
        if (std::strcmp(node->getName(), name) == 0)
            if (auto* object = dynamic_cast<AM_GuiObject*>(node)) return object;
        if (AM_GuiObject* found = findIn(node->getFirstChild(), name)) return found;
    }
    return nullptr;
}
} // namespace

iView_PropertyInterface::~iView_PropertyInterface()
{
    forgetDescription(this);
}

// Clearing the address is what makes the next Property_string call describe the object again. An
// entry that belongs to another object stays.
void iView_PropertyInterface::forgetDescription(const iView_PropertyInterface* object)
{
    PropertyCache& cache = propertyCache();
    if (cache.object == object)
    {
        cache.object = nullptr;
        cache.count = 0;
    }
}

std::size_t iView_PropertyInterface::textPropertyCapacity(const AM_View_Property&) const
{
    // Zero stands for an undeclared size: Property_string then leaves the text alone, while
    // writePropertyLines measures it up to its terminating zero.
    return 0;
}

AM_GuiObject::AM_GuiObject(AM_ViewMan* vm) : viewMan(vm), objectId(vm ? vm->nextObjectId() : 0)
{
    // 0x100400 contains the editable bit 0x100000 but not the transient bit 0x200000, so a new
    // object starts out editable and is saved.
    flags = kBaseFlags;
}

// The bases start fresh instead of being copied: a node owns its first child and next sibling, and
// copied links would give those nodes two owners. The id is shared with the source, so it does not
// tell the two objects apart.
AM_GuiObject::AM_GuiObject(const AM_GuiObject& other)
    : AM_Tree(), iView_PropertyInterface(), viewMan(other.viewMan), objectId(other.objectId), user(other.user)
{
    flags = other.flags;
    std::memcpy(name, other.name, sizeof name);
    if (other.boss) AM_Object::setBoss(other.boss);
}

AM_GuiObject::~AM_GuiObject() = default;

std::int32_t AM_GuiObject::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                          void* out)
{
    switch (message)
    {
    case kMsg_UserPointer:
        // The answer travels through out, which must point at room for a void pointer; with a null
        // out nothing is written and the result is still 0.
        if (out) *static_cast<void**>(out) = user;
        return 0;
    case kMsg_Debug:
        AM_STD::logPrintf("AM_GuiObject::receiveMessage debug");
        return 0;
    default:
        return AM_Object::receiveMessage(sender, message, argument, out);
    }
}

void AM_GuiObject::setName(const std::string& text)
{
    // Goes through the virtual C string overload, so a subclass that overrides that one also sees
    // names given as std::string or by setNumberedName.
    setName(text.c_str());
}

void AM_GuiObject::setName(const char* text)
{
    AM_NameField::copy(name, sizeof name, text);
}

void AM_GuiObject::setNumberedName(const char* stem, std::int32_t number)
{
    // The name is put together in a local buffer first, so stem may point at this object's own
    // name.
    char text[kNameCapacity];
    AM_NameField::format(text, sizeof text, "%s %d", stem ? stem : "", number);
    setName(text);
}

void AM_GuiObject::setEditFlags(bool editable, bool transient, bool withSiblings)
{
    // Both bits are cleared before the wanted ones are added, so a flag passed as false is really
    // taken away.
    clearFlags(kFlagEditable | kFlagTransient);
    addFlags((editable ? kFlagEditable : 0u) | (transient ? kFlagTransient : 0u));
    // Children always pass true, because the second and later children can only be reached as
    // siblings of the first. The object's own siblings follow only when the caller asks.
    if (auto* child = dynamic_cast<AM_GuiObject*>(firstChild)) child->setEditFlags(editable, transient, true);
    if (withSiblings)
        if (auto* sibling = dynamic_cast<AM_GuiObject*>(next)) sibling->setEditFlags(editable, transient, true);
}

void AM_GuiObject::printTree() const
{
    // The address is cut to its low 32 bits to fit %X, so in a 64-bit build it is a hint and not
    // the full pointer.
    AM_STD::logPrintf("%s @ %X", name, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)));
    if (auto* child = dynamic_cast<const AM_GuiObject*>(firstChild)) child->printTree();
    if (auto* sibling = dynamic_cast<const AM_GuiObject*>(next)) sibling->printTree();
}

AM_GuiObject* findGuiObjectByName(AM_GuiObject* start, const char* name)
{
    if (!name) return nullptr;
    return findIn(start, name);
}

// List names are tried before numbers, so an entry called "10" at position 2 answers 2, not 10. An
// empty text answers -1, and so does the text "-1", which callers cannot tell from a failed
// search.
std::int32_t findNameIndex(const AM_Name32* list, const char* text)
{
    if (!text) return -1;
    const std::int32_t n = nameListLength(list);
    for (std::int32_t i = 0; i < n; ++i)
        if (std::strcmp(list[i].c_str(), text) == 0) return i;

    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!*p) return -1;
    std::int64_t value = 0;
    for (; *p; ++p)
    {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The limit applies before the sign, which makes -2147483647 the lowest number accepted.
        if (value > std::numeric_limits<std::int32_t>::max()) return -1;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

void Property_string(iView_PropertyInterface* object, const char* name, const char* text)
{
    if (!object || !name || !text) return;
    PropertyCache& cache = propertyCache();
    if (cache.object != object)
    {
        cache.object = object;
        cache.count = describeInto(object, cache.records);
    }
    AM_View_Property* record = nullptr;
    // The first record with the name wins if an object declares it twice.
    for (std::int32_t i = 0; i < cache.count && !record; ++i)
        if (std::strcmp(cache.records[i].name, name) == 0) record = &cache.records[i];
    if (!record || !record->value) return;

    switch (record->kind)
    {
    case AM_View_Property::kFloat:
        AM_STD::SScanf(text, "%f", static_cast<float*>(record->value));
        break;
    case AM_View_Property::kInteger:
    {
        auto* value = static_cast<std::int32_t*>(record->value);
        if (!record->nameList)
        {
            AM_STD::SScanf(text, "%d", value);
            break;
        }
        *value = findNameIndex(record->nameList, text);
        // With three names and a range of 0 to 2, the second name stores 1. The text "7" is read
        // as a number and "abc" gives -1; both fall outside the range and are replaced by the
        // default.
        if (static_cast<float>(*value) < record->minimum || static_cast<float>(*value) > record->maximum)
            *value = static_cast<std::int32_t>(record->defaultValue);
        break;
    }
    case AM_View_Property::kText:
    {
        AM_STD::logPrintf("AM_View_Property::Property_string %s - %s", name, text);
        const std::size_t capacity = object->textPropertyCapacity(*record);
        if (capacity == 0)
        {
            AM_STD::logPrintf("WARNING: Property_string: text property '%s' has no capacity, left unchanged",
                              name);
            break;
        }
        // One byte belongs to the terminating zero: a capacity of 8 holds 7 bytes, so a text of 8
        // is already reported as cut.
        if (std::strlen(text) >= capacity)
            AM_STD::logPrintf("WARNING: Property_string: text for '%s' cut to %d bytes", name,
                              static_cast<std::int32_t>(capacity - 1));
        AM_NameField::copy(static_cast<char*>(record->value), capacity, text);
        break;
    }
    case AM_View_Property::kYesNo:
        *static_cast<bool*>(record->value) = std::strcmp(text, "YES") == 0;
        break;
    default:
        break;
    }
}

// Reads through value without a check, so callers must skip records whose value is null first, as
// writePropertyLines does.
bool AM_View_Property::holdsDefault() const
{
    switch (kind)
    {
    case kFloat:
        return *static_cast<const float*>(value) == defaultValue;
    case kInteger:
        // The default is stored as a float and loses its fraction here, so 2.7 compares as 2.
        return *static_cast<const std::int32_t*>(value) == static_cast<std::int32_t>(defaultValue);
    case kYesNo:
        return *static_cast<const bool*>(value) == (defaultValue == 1.0f);
    case kText:
        return emptyTextIsDefault && static_cast<const char*>(value)[0] == 0;
    default:
        return false;
    }
}

void writePropertyLines(std::FILE* file, iView_PropertyInterface* object, const char* graphicName,
                        std::int32_t id)
{
    if (!file || !object) return;
    if (!graphicName) graphicName = "";
    // A local set of records leaves Property_string's cache as it is.
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = describeInto(object, records);
    // The line break comes first, so each property starts its own line and the file is left
    // without a break after the last value.
    static const char kLead[] = "\n%s %s='%s' name='%s' id='%d' value=";
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_View_Property& r = records[i];
        AM_STD::logPrintf("%d %s Property %s", i, graphicName, r.name);
        if (!r.value || r.holdsDefault()) continue;
        switch (r.kind)
        {
        case AM_View_Property::kFloat:
            std::fprintf(file, kLead, "GR_PROPERTY", "graphic", graphicName, r.name, id);
            // A value of 0.123 becomes '0.12' with a step of 0.01 and '0.12300' with a step of
            // 0.001.
            std::fprintf(file, r.step >= 0.01f ? "'%.2f'" : "'%.5f'",
                         static_cast<double>(*static_cast<const float*>(r.value)));
            break;
        case AM_View_Property::kInteger:
        {
            const std::int32_t v = *static_cast<const std::int32_t*>(r.value);
            std::fprintf(file, kLead, "GR_PROPERTY", "graphic", graphicName, r.name, id);
            // A value the list has no entry for is written as its number, never looked up.
            if (r.nameList && v >= 0 && v < nameListLength(r.nameList))
                std::fprintf(file, "'%s'", r.nameList[v].c_str());
            else
                std::fprintf(file, "'%d'", v);
            break;
        }
        case AM_View_Property::kText:
        {
            const auto* text = static_cast<const char*>(r.value);
            const std::size_t capacity = object->textPropertyCapacity(r);
            // With a known capacity the read stops at the end of the buffer even if the text has
            // no terminating zero.
            const std::size_t len = capacity ? strnlen(text, capacity) : std::strlen(text);
            std::fprintf(file, kLead, "GR_PROPERTY", "graphic", graphicName, r.name, id);
            std::fprintf(file, "'%.*s'", static_cast<int>(len), text);
            break;
        }
        case AM_View_Property::kYesNo:
            std::fprintf(file, kLead, "GR_PROPERTY", "graphic", graphicName, r.name, id);
            std::fprintf(file, "'%s'", *static_cast<const bool*>(r.value) ? "YES" : "NO");
            break;
        default:
            break;
        }
    }
}

void formatPropertyValue(const AM_View_Property& r, char* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0) return;
    // Emptied up front, so a null value or an unknown kind leaves a valid empty text.
    buffer[0] = 0;
    if (!r.value) return;
    switch (r.kind)
    {
    case AM_View_Property::kFloat:
        AM_NameField::format(buffer, capacity, r.step < 0.01f ? "%.5f" : "%f",
                             static_cast<double>(*static_cast<const float*>(r.value)));
        break;
    case AM_View_Property::kInteger:
    {
        const std::int32_t v = *static_cast<const std::int32_t*>(r.value);
        if (r.nameList && v >= 0 && v < nameListLength(r.nameList))
            AM_NameField::copy(buffer, capacity, r.nameList[v].c_str());
        else
            AM_NameField::format(buffer, capacity, "%d", v);
        break;
    }
    case AM_View_Property::kText:
        AM_NameField::copy(buffer, capacity, static_cast<const char*>(r.value));
        break;
    case AM_View_Property::kYesNo:
        AM_NameField::copy(buffer, capacity, *static_cast<const bool*>(r.value) ? "YES" : "NO");
        break;
    default:
        break;
    }
}
