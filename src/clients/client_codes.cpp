/*
 * Sorts client codes into families with a single switch: a family code returns itself and a
 * variant returns its family, so 967 gives 9.
 */
#include "clients/client_codes.h"

namespace corvane::clients {

ClientCode FamilyOf(ClientCode code) {
  switch (code) {
  case kOutlookExpress:
  case kOutlook:
  case kEudora:
  case kIncrediMail:
  case kPegasusMail:
  case kTheBat:
  case kPocoMail:
  case kOpera:
  case kNetscape:
  case kInternetExplorer:
  case kThunderbird:
    return code;
  case kPocoMail2:
  case kPocoMail3:
  case kPocoMail4:
  case kPocoMail20:
    return kPocoMail;
  case kOpera6:
  case kOpera7:
  case kOpera9:
    return kOpera;
  case kNetscape4:
  case kNetscape6:
    return kNetscape;
  // A new variant needs its own case above, or it ends here as 0.
  default:
    return 0;
  }
}

} // namespace corvane::clients
