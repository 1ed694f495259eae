#include "CQVXBootloaderDlg.h"

void CQVXBootloaderDlg::OnSendToController() {}
