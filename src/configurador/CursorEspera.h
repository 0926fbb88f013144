#pragma once
// The database-wait cursor for as long as a long handler runs, restored also on failure.
#include <QApplication>

class CursorEspera {
 public:
  CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorEspera() { Termina(); }
  CursorEspera(const CursorEspera&) = delete;
  CursorEspera& operator=(const CursorEspera&) = delete;
  // Restores the cursor before the handler's end (before a message box).
  void Termina() {
    if (ativo_) QApplication::restoreOverrideCursor();
    ativo_ = false;
  }

 private:
  bool ativo_ = true;
};
