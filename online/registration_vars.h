#pragma once
// The fields of V that belong to the connect screen and the e-mail form.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/node.h"
#include "platform/platform.h"

namespace lumora {

struct RegistrationVars {
  // ---- Connect screen: the panes and labels of the connection buttons
  engine::Ref connectApple_B, connectApple_T, connectFacebook_B, connectFacebook_T, connectEmail_B, connectEmail_T;

  // ---- E-mail form
  int emailRegStep = 0;                                 // 1 to 5 while the form is shown
  std::shared_ptr<platform::TextField> emailRegField;   // the native field; it goes with the form's group
  engine::Ref emailRegLabel_D, emailRegFrame_D, emailRegNext_B;
  int emailRegEnterListener = 0;                        // the stage's key listener for Enter, 0 when none
  engine::TimerId emailRegFieldWatch = 0;               // keeps the field in step with the form's group
  bool awaitingRegistrationReply = false;               // the form is done; the server's answer is awaited

  // ---- Waiting for the validation: how many times the code was asked for in a row
  int validationPolls = 0;
};

// This run's fields of this kind: a part of V, rebuilt with it.
RegistrationVars& registrationVars();

}  // namespace lumora
