// Identifiers of the program's resources, shared by TessalyApp.rc and the code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TESSALYAPP_DIALOG 102
#define IDS_RUNTIME_NAME 103
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 129
#define IDM_ABOUT 131
#define IDR_SEND_MENU 132
#define ID_SEND_MESSAGE 133
