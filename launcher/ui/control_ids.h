// Window ids of the login form's controls and timers. Scripts and tests find
// the controls by these numbers.
#pragma once

enum LoginControlId {
    ID_EXIT = 1001,
    ID_CHANGE_PASSWORD = 1002,
    ID_CONNECT = 1003,
    ID_SAVE = 1004,
    ID_DELETE = 1005,
    ID_ABOUT = 1006,
    ID_HOST = 1007,
    ID_USER = 1008,
    ID_PASSWORD = 1009,
    ID_PROGRAM = 1010,
    ID_SESSION = 1011,
    ID_APPLICATION = 1012,
    ID_REMOTE_HOST = 1013,
    ID_DEFAULT = 1014,
    ID_REMEMBER = 1015,
};

enum LoginTimerId {
    ID_POPUP_TIMER = 5,
    ID_COUNTDOWN_TIMER = 10,
};
