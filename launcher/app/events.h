// The program's ten event kinds, declared once. Every result of a worker
// travels as a wxCommandEvent of one of these kinds (see EventTargetHandler).
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_CLIENT_EXECUTER_RESPONSE, wxCommandEvent);
wxDECLARE_EVENT(EVT_CLIENT_SOCKET_MESSAGE, wxCommandEvent);
wxDECLARE_EVENT(EVT_CLIENT_SOCKET_CLOSED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CLIENT_SOCKET_CONNECT_FAILED, wxCommandEvent);
wxDECLARE_EVENT(EVT_BACKGROUND_OPERATIONS, wxCommandEvent);
wxDECLARE_EVENT(EVT_MANIFEST_FETCHER_RESPONSE, wxCommandEvent);
wxDECLARE_EVENT(EVT_MESSAGE, wxCommandEvent);
wxDECLARE_EVENT(EVT_LOG_STATUS, wxCommandEvent);
wxDECLARE_EVENT(EVT_PCRC_RESPONSE, wxCommandEvent);
wxDECLARE_EVENT(EVT_RESOURCE_UPDATER_RESPONSE, wxCommandEvent);
