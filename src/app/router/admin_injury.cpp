/*
 * Registers the injury routes in two steps: RegisterRecordKind adds those of the record kind, then
 * three more serve the pictures.
 */
#include "app/controller/rsda/record_pictures_controller.h"
#include "app/router/record_kind_routes.h"
#include "app/router/router.h"
#include "app/service/rsda/occupation_injury_kind.h"

namespace kv::router {

void RegisterOccupationInjuryRoutes(web::Group& api) {
  using Pictures = controller::rsda::RecordPictureController<service::rsda::InjuryPictures>;
  RegisterRecordKind<service::rsda::OccupationInjuryKind>(api);
  Guarded(api, "POST", "/rsda/occupationInjury/uploadPicture", &Pictures::Upload);
  // Takes the injury's id, whereas the DELETE below takes the picture's own.
  api.GET("/rsda/occupationInjury/pictures/:injuryId", {&Pictures::List});
  Guarded(api, "DELETE", "/rsda/occupationInjury/pictures/:id", &Pictures::Delete);
}

}  // namespace kv::router
