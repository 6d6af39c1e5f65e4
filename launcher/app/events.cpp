// The ten event kinds, defined in this one file so their values are
// allocated in this order at static initialisation.
#include "launcher/app/events.h"

wxDEFINE_EVENT(EVT_CLIENT_EXECUTER_RESPONSE, wxCommandEvent);
wxDEFINE_EVENT(EVT_CLIENT_SOCKET_MESSAGE, wxCommandEvent);
wxDEFINE_EVENT(EVT_CLIENT_SOCKET_CLOSED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CLIENT_SOCKET_CONNECT_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_BACKGROUND_OPERATIONS, wxCommandEvent);
wxDEFINE_EVENT(EVT_MANIFEST_FETCHER_RESPONSE, wxCommandEvent);
wxDEFINE_EVENT(EVT_MESSAGE, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOG_STATUS, wxCommandEvent);
wxDEFINE_EVENT(EVT_PCRC_RESPONSE, wxCommandEvent);
wxDEFINE_EVENT(EVT_RESOURCE_UPDATER_RESPONSE, wxCommandEvent);
