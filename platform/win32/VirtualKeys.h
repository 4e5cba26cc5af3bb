// The virtual-key codes the window layer reports in key events.
#pragma once

constexpr unsigned short VK_SPACE = 0x20;
constexpr unsigned short VK_PRIOR = 0x21;  // Page Up
constexpr unsigned short VK_NEXT = 0x22;   // Page Down
constexpr unsigned short VK_END = 0x23;
constexpr unsigned short VK_HOME = 0x24;
constexpr unsigned short VK_LEFT = 0x25;
constexpr unsigned short VK_UP = 0x26;
constexpr unsigned short VK_RIGHT = 0x27;
constexpr unsigned short VK_DOWN = 0x28;
constexpr unsigned short VK_ADD = 0x6B;       // + on the numeric keypad
constexpr unsigned short VK_SUBTRACT = 0x6D;  // - on the numeric keypad
constexpr unsigned short VK_OEM_PLUS = 0xBB;  // the =/+ key
constexpr unsigned short VK_OEM_MINUS = 0xBD;
