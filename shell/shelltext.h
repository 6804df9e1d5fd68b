#pragma once
// String ids of the UI texts of the application object, the main sheet, the navigation panel,
// the start page and the general settings page.

// Application and main sheet.
constexpr int IDS_ONE_INSTANCE = 62650;           // "One Instance of Vava Programmer is already running!"
constexpr int IDS_CLOSE = 62691;                  // "Close"
constexpr int IDS_STORE_NOT_READ = 63940;         // store path, reason
constexpr int IDS_STORE_NOT_SAVED = 63941;        // store path, reason
constexpr int IDS_MINIMIZE = 63943;               // the navigation panel's minimise button
constexpr int IDS_NOT_A_STORE = 64080;            // reason: a file that holds no store records
constexpr int IDS_LOCK_FAILED = 64082;            // lock path, reason
constexpr int IDS_FOLDER_NOT_WRITABLE = 64083;    // store folder, reason
constexpr int IDS_STORE_NOT_WHOLE = 64240;        // store path, what was left out, path of the copy
constexpr int IDS_STORE_LINES_LEFT_OUT = 64243;   // line numbers, how many
constexpr int IDS_STORE_CUT = 64244;              // line number
constexpr int IDS_STORE_NOT_KEPT = 64245;         // store path, what was left out, copy path, reason
constexpr int IDS_STORE_LOCK_FAILED = 64246;      // lock path, reason
constexpr int IDS_STORE_NO_SYSTEM = 64310;        // what was left out: no System record
constexpr int IDS_STORE_CHANGED_OUTSIDE = 64311;  // store path, path of the other version kept
constexpr int IDS_RUNTIME_REFUSED = 64312;        // runtime folder, reason
constexpr int IDS_RUNTIME_NOT_FOLDER = 64313;     // reason
constexpr int IDS_RUNTIME_NOT_OURS = 64314;       // reason
constexpr int IDS_RUNTIME_OPEN = 64315;           // reason: mode in octal

// Navigation panel: captions and tool tips of the page buttons.
constexpr int IDS_NAV_RULES_TIP = 62782;
constexpr int IDS_NAV_RULES = 62783;
constexpr int IDS_NAV_DEVICES_TIP = 62784;
constexpr int IDS_NAV_DEVICES = 62785;
constexpr int IDS_NAV_ADVANCED_TIP = 62786;
constexpr int IDS_NAV_ADVANCED = 62787;
constexpr int IDS_NAV_BADGES_TIP = 62788;
constexpr int IDS_NAV_BADGES = 62789;
constexpr int IDS_NAV_WELCOME_TIP = 62790;
constexpr int IDS_NAV_WELCOME = 62791;
constexpr int IDS_NAV_PAGERS_TIP = 62893;

// Start page.
constexpr int IDS_START_TITLE = 249;            // "Vava Programmer"
constexpr int IDS_START_LOGIN_LINE = 250;       // first text of the login line
constexpr int IDS_START_STATUS = 251;           // first text of the status line
constexpr int IDS_PLEASE_LOGIN = 62808;         // "Please login"
constexpr int IDS_LOGIN_TIP = 62809;            // "Login"
constexpr int IDS_LOGIN_CAPTION = 62810;        // "Login"
constexpr int IDS_LOGGED_IN = 62811;            // "%s is logged in"
constexpr int IDS_LOGOUT_TIP = 62812;           // "Logout"
constexpr int IDS_LOGOUT_CAPTION = 62813;       // "Logout"
constexpr int IDS_WRONG_USER = 62815;           // "Wrong user"
constexpr int IDS_WRONG_PASSWORD = 62816;       // "Wrong password"
constexpr int IDS_PLEASE_LOGIN_AGAIN = 62817;   // "Please Login"
constexpr int IDS_LOGIN_TIP_AGAIN = 62818;      // "Login"
constexpr int IDS_LOGIN_CAPTION_AGAIN = 62819;  // "Login"
constexpr int IDS_USER_NAME = 62844;            // "User Name"
constexpr int IDS_PASSWORD = 62845;             // "Password"
constexpr int IDS_VERSION = 62865;              // "Version "
constexpr int IDS_STARTING_DEVICES = 64081;     // login line while device communication starts

// General settings page.
constexpr int IDS_USER_PASSWORD = 253;
constexpr int IDS_ADMIN_PASSWORD = 254;
constexpr int IDS_SELECT_LAST_MASTER = 256;
constexpr int IDS_USE_DHCP = 257;
constexpr int IDS_AUTO_ENROLL = 258;
constexpr int IDS_SAVE = 62653;  // "Save"
constexpr int IDS_ADMIN_PASSWORD_EMPTY = 62654;
constexpr int IDS_USER_PASSWORD_EMPTY = 62655;
constexpr int IDS_NOT_ENCRYPTED = 63942;  // the passwords could not be encrypted
