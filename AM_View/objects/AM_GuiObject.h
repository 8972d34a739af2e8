#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "DovuvUzuzuzuFrame/AM_Tree.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_ViewMan;

// Named objects of the editor and their editable properties.
//
// Colours, graphics, shapes, undo records and every control are AM_GuiObjects: tree
// nodes (a node owns its first child and its next sibling) with a 32-byte name, a flags
// word, the view manager they belong to and an object id taken from it. Skin text, the
// inspector and the editors reach an object's editable values through its property
// records (iView_PropertyInterface): each record points at one field of the object.
// Objects tell each other about changes through notifyBoss, which the view manager's
// object host delivers to the other registered objects. Everything here runs on the GUI
// thread; nothing is locked.

// One editable value of an object.
struct AM_View_Property
{
    enum Kind : std::int32_t
    {
        kFloat = 0,   // value points at a float
        kInteger = 1, // an int32_t; an index into nameList when there is one
        kText = 2,    // a character buffer of the capacity the object gives
        kYesNo = 3,   // a one-byte bool
    };

    std::int32_t kind = kFloat;
    char name[36] = {};
    const AM_Name32* nameList = nullptr; // ended by an empty name; kInteger only
    void* value = nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f; // values equal to it are not written to skin files
    float step = 0.0f;         // below 0.01 floats are written with five decimals
    // kText: an empty text is the default, so a control without one writes no line.
    bool emptyTextIsDefault = false;

    // Whether the value is the default, which skin files leave out. Texts are always
    // written, unless the record makes an empty one its default.
    bool holdsDefault() const;
};

class iView_PropertyInterface
{
public:
    // Callers of describeProperties give room for this many records.
    static constexpr std::int32_t kMaxProperties = 64;

    // Forgets this object in Property_string's record cache, so a later object at the
    // same address is described afresh.
    virtual ~iView_PropertyInterface();

    // Fills the records and answers how many it filled.
    virtual std::int32_t describeProperties(AM_View_Property* records) = 0;
    // The size in bytes (terminating zero included) of the buffer behind a kText record.
    // The record does not carry it; an object that declares text properties answers it,
    // and a text property of capacity 0 is never written to.
    virtual std::size_t textPropertyCapacity(const AM_View_Property& record) const;

    // Drops Property_string's records of the object: an object whose set of records
    // changes (a stack image taking another graphic) is described afresh.
    static void forgetDescription(const iView_PropertyInterface* object);
};

class AM_GuiObject : public AM_Tree, public iView_PropertyInterface
{
public:
    static constexpr std::uint32_t kBaseFlags = 0x100400;
    static constexpr std::uint32_t kFlagEditable = 0x100000;
    // Transient objects are not written back to the skin file.
    static constexpr std::uint32_t kFlagTransient = 0x200000;
    static constexpr std::size_t kNameCapacity = 32;

    explicit AM_GuiObject(AM_ViewMan* viewMan);
    ~AM_GuiObject() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    const char* getName() const override { return name; }
    std::int32_t describeProperties(AM_View_Property*) override { return 0; }

    virtual void setName(const std::string& text);
    virtual void setName(const char* text);
    // Names the object "<stem> <number>", the name the editor gives what it makes: the
    // kind of control, effect or graphic and its id (or the next free one).
    void setNumberedName(const char* stem, std::int32_t number);
    virtual bool checkPersistent() const { return isPersistent(); }
    // Sets both edit flags on this object and its whole subtree, and with withSiblings on
    // the following siblings (with theirs) too.
    virtual void setEditFlags(bool editable, bool transient, bool withSiblings);
    virtual bool isEditable() const { return hasFlags(kFlagEditable); }
    virtual bool isPersistent() const { return !hasFlags(kFlagTransient); }
    virtual void hook() {}
    // Logs this object, its subtree and its following siblings.
    virtual void printTree() const;
    virtual AM_ViewMan* getViewMan() const { return viewMan; }

    std::int32_t getObjectId() const { return objectId; }
    void* getUserPointer() const { return user; }
    void setUserPointer(void* p) { user = p; }

protected:
    // The member-wise copy of subclasses (a colour's copy constructor): flags, boss (the
    // copy registers with it), user pointer, name, view manager and id; no tree links.
    AM_GuiObject(const AM_GuiObject& other);

    char name[kNameCapacity] = {};
    AM_ViewMan* viewMan = nullptr;
    std::int32_t objectId = 0;
    void* user = nullptr;
};

// The first object named exactly `name`: the start object, its whole first-child subtree,
// then each following sibling with its subtree. Null when none matches.
AM_GuiObject* findGuiObjectByName(AM_GuiObject* start, const char* name);

// The position of text in a list of 32-byte names ended by an empty name; otherwise the
// text read as a whole decimal number (an optional sign, then digits only); else -1.
std::int32_t findNameIndex(const AM_Name32* list, const char* text);

// Sets the property `name` of an object from skin text. Names the object does not
// declare are ignored. A list property whose result lies outside its minimum..maximum
// takes its default; a plain integer takes any number read; a text is cut to the
// capacity the object gives; yes/no is true only for "YES".
void Property_string(iView_PropertyInterface* object, const char* name, const char* text);

// Writes one "GR_PROPERTY" skin line per property whose value differs from its default.
void writePropertyLines(std::FILE* file, iView_PropertyInterface* object, const char* graphicName,
                        std::int32_t id);

// A property's value as text of at most capacity - 1 bytes: floats with "%f" ("%.5f"
// for steps below 0.01), list integers as their entry, other integers as a number, texts
// unchanged, yes/no as "YES" or "NO". An unknown kind writes an empty text.
void formatPropertyValue(const AM_View_Property& record, char* buffer, std::size_t capacity);
