/*
 * Builds one right-click menu out of items from both sides. Whoever shows the menu passes a
 * builder to the other side's populate, which appends its items through add_item. When the user
 * picks one of those, its action_id goes back to perform on the side that added it. The plug-in
 * and host tables mirror each other, so either side can own the menu.
 */
#pragma once

#include "sdk/clap/plugin.h"

// Shared right-click menus: the host adds its items to ours and the other way
// round. Main thread.
static constexpr char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu/1";
static constexpr char CLAP_EXT_CONTEXT_MENU_COMPAT[] = "clap.context-menu.draft/0";

extern "C"
{

    enum
    {
        CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0,
        CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1,
    };

    typedef struct clap_context_menu_target
    {
        uint32_t kind;
        // The id means nothing for the global kind, so kind has to be tested first.
        clap_id id; // parameter id for kind PARAM
    } clap_context_menu_target_t;

    // Item kinds and what item_data points at.
    enum
    {
        CLAP_CONTEXT_MENU_ITEM_ENTRY = 0,         // clap_context_menu_entry_t
        CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY = 1,   // clap_context_menu_check_entry_t
        CLAP_CONTEXT_MENU_ITEM_SEPARATOR = 2,     // null
        // Items added from here to the matching END_SUBMENU nest inside it, so the order of
        // add_item calls is the menu's structure and every begin needs its end.
        CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU = 3, // clap_context_menu_submenu_t
        CLAP_CONTEXT_MENU_ITEM_END_SUBMENU = 4,   // null
        CLAP_CONTEXT_MENU_ITEM_TITLE = 5,         // clap_context_menu_item_title_t
    };
    typedef uint32_t clap_context_menu_item_kind_t;

    typedef struct clap_context_menu_entry
    {
        const char* label;
        bool is_enabled;
        clap_id action_id;
    } clap_context_menu_entry_t;

    // On x86-64 is_checked fits in what is padding in the plain entry: label at 0, the bools at 8
    // and 9, action_id at 12. Both structs take 16 bytes, so only item_kind tells them apart.
    typedef struct clap_context_menu_check_entry
    {
        const char* label;
        bool is_enabled;
        bool is_checked;
        clap_id action_id;
    } clap_context_menu_check_entry_t;

    typedef struct clap_context_menu_item_title
    {
        const char* title;
        bool is_enabled;
    } clap_context_menu_item_title_t;

    typedef struct clap_context_menu_submenu
    {
        const char* label;
        bool is_enabled;
    } clap_context_menu_submenu_t;

    typedef struct clap_context_menu_builder
    {
        void* ctx; // reserved for whoever builds the menu
        // item_data is untyped, so a kind paired with the wrong struct compiles and is then
        // misread.
        bool (*add_item)(const struct clap_context_menu_builder* builder,
                         clap_context_menu_item_kind_t item_kind, const void* item_data);
        // Ask before adding a less common kind, so that a fallback can be chosen.
        bool (*supports)(const struct clap_context_menu_builder* builder,
                         clap_context_menu_item_kind_t item_kind);
    } clap_context_menu_builder_t;

    typedef struct clap_plugin_context_menu
    {
        bool (*populate)(const clap_plugin_t* plugin, const clap_context_menu_target_t* target,
                         const clap_context_menu_builder_t* builder);
        // Takes an action_id handed out in populate, along with the target, so one id can serve
        // many parameters.
        bool (*perform)(const clap_plugin_t* plugin, const clap_context_menu_target_t* target,
                        clap_id action_id);
    } clap_plugin_context_menu_t;

    typedef struct clap_host_context_menu
    {
        bool (*populate)(const clap_host_t* host, const clap_context_menu_target_t* target,
                         const clap_context_menu_builder_t* builder);
        bool (*perform)(const clap_host_t* host, const clap_context_menu_target_t* target, clap_id action_id);
        // The answer may depend on the window system in use, so one obtained before the editor's
        // window exists can be stale.
        bool (*can_popup)(const clap_host_t* host);
        // Screen coordinates; only for the embedded editor.
        bool (*popup)(const clap_host_t* host, const clap_context_menu_target_t* target, int32_t screen_index,
                      int32_t x, int32_t y);
    } clap_host_context_menu_t;
}
