-- The schema of the personnel archive. The program creates no tables: set-up loads this file.
-- Every table is utf8mb4; texts compared exactly use utf8mb4_nopad_bin.
SET NAMES utf8mb4;

-- ---- access control: users, roles, menu entries and their links ------------------------------

CREATE TABLE sys_menu (
  menu_id     BIGINT       NOT NULL AUTO_INCREMENT,
  menu_name   VARCHAR(50)  NOT NULL DEFAULT '',
  parent_id   BIGINT       NOT NULL DEFAULT 0,
  order_num   BIGINT       NOT NULL DEFAULT 0,
  path        VARCHAR(200) NOT NULL DEFAULT '',
  component   VARCHAR(255) NOT NULL DEFAULT '',
  query       VARCHAR(255) NOT NULL DEFAULT '',
  route_name  VARCHAR(50)  NOT NULL DEFAULT '',
  is_frame    BIGINT       NULL DEFAULT 1,
  is_cache    BIGINT       NULL DEFAULT NULL,
  menu_type   CHAR(1)      NOT NULL DEFAULT '',
  visible     CHAR(1)      NOT NULL DEFAULT '0',
  perms       VARCHAR(100) NOT NULL DEFAULT '',
  icon        VARCHAR(100) NOT NULL DEFAULT '#',
  status      CHAR(1)      NOT NULL DEFAULT '0',
  create_by   VARCHAR(64)  NOT NULL DEFAULT '',
  create_time DATETIME     NULL DEFAULT CURRENT_TIMESTAMP,
  update_by   VARCHAR(64)  NOT NULL DEFAULT '',
  update_time DATETIME     NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  remark      VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (menu_id),
  KEY idx_sys_menu_parent (parent_id, order_num)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE sys_role (
  role_id             BIGINT       NOT NULL AUTO_INCREMENT,
  role_name           VARCHAR(30)  NOT NULL DEFAULT '',
  role_sort           BIGINT       NOT NULL DEFAULT 0,
  menu_check_strictly BIGINT       NULL DEFAULT 1,
  status              CHAR(1)      NOT NULL DEFAULT '0',
  create_by           VARCHAR(64)  NOT NULL DEFAULT '',
  create_time         DATETIME     NULL DEFAULT CURRENT_TIMESTAMP,
  update_by           VARCHAR(64)  NOT NULL DEFAULT '',
  update_time         DATETIME     NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  remark              VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (role_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- user_name compares exactly (no case folding, trailing blanks count): one spelling, one account,
-- one lock-out counter.
CREATE TABLE sys_user (
  user_id     BIGINT       NOT NULL AUTO_INCREMENT,
  user_name   VARCHAR(30)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
  nick_name   VARCHAR(30)  NOT NULL DEFAULT '',
  email       VARCHAR(50)  NOT NULL DEFAULT '',
  phonenumber VARCHAR(20)  NOT NULL DEFAULT '',
  sex         CHAR(1)      NOT NULL DEFAULT '0',
  avatar      VARCHAR(255) NOT NULL DEFAULT '',
  password    VARCHAR(100) NOT NULL DEFAULT '',
  login_ip    VARCHAR(128) NOT NULL DEFAULT '',
  login_date  DATETIME     NULL DEFAULT NULL,
  status      CHAR(1)      NOT NULL DEFAULT '0',
  create_by   VARCHAR(64)  NOT NULL DEFAULT '',
  create_time DATETIME     NULL DEFAULT CURRENT_TIMESTAMP,
  update_by   VARCHAR(64)  NOT NULL DEFAULT '',
  update_time DATETIME     NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  remark      VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (user_id),
  UNIQUE KEY uk_sys_user_name (user_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Link tables: the pair is the link. Identical pairs are not refused (grants insert without
-- looking first); every read joins the linked tables, so a link to a deleted row yields nothing.
CREATE TABLE sys_user_role (
  user_id BIGINT NOT NULL,
  role_id BIGINT NOT NULL,
  KEY idx_sys_user_role_user (user_id),
  KEY idx_sys_user_role_role (role_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE sys_role_menu (
  role_id BIGINT NOT NULL,
  menu_id BIGINT NOT NULL,
  KEY idx_sys_role_menu_role (role_id, menu_id),
  KEY idx_sys_role_menu_menu (menu_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- login log ---------------------------------------------------------------------------------

CREATE TABLE sys_logininfor (
  info_id        BIGINT       NOT NULL AUTO_INCREMENT,
  user_name      VARCHAR(128) NOT NULL DEFAULT '',
  ipaddr         VARCHAR(128) NOT NULL DEFAULT '',
  login_location VARCHAR(255) NOT NULL DEFAULT '',
  browser        VARCHAR(50)  NOT NULL DEFAULT '',
  os             VARCHAR(50)  NOT NULL DEFAULT '',
  status         CHAR(1)      NOT NULL DEFAULT '0',
  msg            VARCHAR(255) NOT NULL DEFAULT '',
  login_time     DATETIME     NULL DEFAULT NULL,
  PRIMARY KEY (info_id),
  KEY idx_sys_logininfor_time (login_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- operation log ---------------------------------------------------------------------------

-- One row per change that a handler made, written after the change committed.
CREATE TABLE sys_oper_log (
  oper_id        BIGINT        NOT NULL AUTO_INCREMENT,
  title          VARCHAR(2000) NOT NULL DEFAULT '',
  business_type  INT           NOT NULL DEFAULT 0,
  oper_name      VARCHAR(128)  NOT NULL DEFAULT '',
  oper_ip        VARCHAR(128)  NOT NULL DEFAULT '',
  oper_location  VARCHAR(255)  NOT NULL DEFAULT '',
  status         CHAR(1)       NOT NULL DEFAULT '0',
  oper_time      DATETIME      NULL DEFAULT NULL,
  PRIMARY KEY (oper_id),
  KEY idx_sys_oper_log_time (oper_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- departments ---------------------------------------------------------------------------------

-- The department tree; department 100 (parent 0) is the top and is seed data.
CREATE TABLE department_set (
  dept_id   BIGINT       NOT NULL AUTO_INCREMENT,
  parent_id BIGINT       NOT NULL DEFAULT 0,
  ancestors VARCHAR(500) NOT NULL DEFAULT '',
  dept_name VARCHAR(50)  NOT NULL DEFAULT '',
  order_num BIGINT       NOT NULL DEFAULT 0,
  leader    VARCHAR(30)  NOT NULL DEFAULT '',
  phone     VARCHAR(20)  NOT NULL DEFAULT '',
  PRIMARY KEY (dept_id),
  KEY idx_department_set_parent (parent_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- code dictionaries ---------------------------------------------------------------------------

-- Ten flat lists of texts. Personnel records store an entry's text, not its id, and a rename
-- rewrites that text in baseinfo by equality: the texts compare exactly (utf8mb4_nopad_bin), so
-- case and trailing blanks tell entries apart here as in the program.
CREATE TABLE educational_set (
  id          BIGINT       NOT NULL AUTO_INCREMENT,
  educational VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_educational_set_text (educational)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jobtitle_set (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  jobtitle VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_jobtitle_set_text (jobtitle)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE major_set (
  id    BIGINT       NOT NULL AUTO_INCREMENT,
  major VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_major_set_text (major)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE marriage_set (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  marriage VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_marriage_set_text (marriage)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nation_set (
  id     BIGINT       NOT NULL AUTO_INCREMENT,
  nation VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_nation_set_text (nation)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE political_set (
  id        BIGINT       NOT NULL AUTO_INCREMENT,
  political VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_political_set_text (political)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE position_set (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  position VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_position_set_text (position)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE professional_set (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  professional VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_professional_set_text (professional)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE resignation_set (
  id          BIGINT       NOT NULL AUTO_INCREMENT,
  resignation VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_resignation_set_text (resignation)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE trade_set (
  id    BIGINT       NOT NULL AUTO_INCREMENT,
  trade VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_trade_set_text (trade)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- personnel master record ---------------------------------------------------------------------

-- One row per person, named by the personnel number bid (unique among active rows only, which
-- the program checks: sflz = 0). The nine dictionary columns hold an entry's text and compare
-- exactly, like the dictionaries that feed them; department holds the path of department names
-- joined by "/". Dates are NULL for none.
CREATE TABLE baseinfo (
  id                BIGINT       NOT NULL AUTO_INCREMENT,
  bid               VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  name              VARCHAR(64)  NOT NULL DEFAULT '',
  cym               VARCHAR(64)  NOT NULL DEFAULT '',
  sex               VARCHAR(16)  NOT NULL DEFAULT '',
  nation            VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  birth_date        DATE         NULL DEFAULT NULL,
  native_place      VARCHAR(255) NOT NULL DEFAULT '',
  political         VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  political_date    VARCHAR(64)  NOT NULL DEFAULT '',
  marriage          VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  address           VARCHAR(255) NOT NULL DEFAULT '',
  hukou             VARCHAR(255) NOT NULL DEFAULT '',
  educational       VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  major             VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  school            VARCHAR(255) NOT NULL DEFAULT '',
  bysj              VARCHAR(64)  NOT NULL DEFAULT '',
  code_id           VARCHAR(64)  NOT NULL DEFAULT '',
  mobile            VARCHAR(64)  NOT NULL DEFAULT '',
  interest          VARCHAR(255) NOT NULL DEFAULT '',
  jiankang          VARCHAR(255) NOT NULL DEFAULT '',
  job_date          DATE         NULL DEFAULT NULL,
  gl                DOUBLE       NOT NULL DEFAULT 0,
  employ_date       DATE         NULL DEFAULT NULL,
  bdwgl             DOUBLE       NOT NULL DEFAULT 0,
  hksfgk            TINYINT(1)   NOT NULL DEFAULT 0,
  hkgksj            VARCHAR(64)  NOT NULL DEFAULT '',
  hkqcsj            VARCHAR(64)  NOT NULL DEFAULT '',
  trade             VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  department        VARCHAR(1000) NOT NULL DEFAULT '',
  professional      VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  professional_date VARCHAR(64)  NOT NULL DEFAULT '',
  position          VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  position_date     VARCHAR(64)  NOT NULL DEFAULT '',
  jobtitle          VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  zzdjqk            VARCHAR(500) NOT NULL DEFAULT '',
  ndkhqk            VARCHAR(500) NOT NULL DEFAULT '',
  gongzi            VARCHAR(255) NOT NULL DEFAULT '',
  grjl              TEXT         NULL,
  jtcy              TEXT         NULL,
  xljy              TEXT         NULL,
  jckh              TEXT         NULL,
  gzjl              TEXT         NULL,
  dah               VARCHAR(64)  NOT NULL DEFAULT '',
  avatar            VARCHAR(500) NOT NULL DEFAULT '',
  sflz              TINYINT(1)   NOT NULL DEFAULT 0,
  create_by         VARCHAR(64)  NOT NULL DEFAULT '',
  create_time       DATE         NULL DEFAULT NULL,
  update_by         VARCHAR(64)  NOT NULL DEFAULT '',
  update_time       DATE         NULL DEFAULT NULL,
  -- The department chart counts a person under a top department when the stored text equals its
  -- name or starts with its name and a "/". Both depend only on the text before the first "/"
  -- (without trailing blanks when there is no "/", as the equality ignores them) and on whether
  -- a "/" follows, so the chart groups this index instead of every stored text. Names of top
  -- departments have at most 50 characters: a longer head is cut to 51 and matches none of them.
  department_head   VARCHAR(51) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_nopad_ci
                    AS (LEFT(IF(LOCATE('/', department) = 0, RTRIM(department),
                                SUBSTRING_INDEX(department, '/', 1)), 51)) STORED,
  department_below  TINYINT AS (LOCATE('/', department) > 0) STORED,
  PRIMARY KEY (id),
  KEY idx_baseinfo_bid (bid, sflz),
  KEY idx_baseinfo_department_head (sflz, department_below, department_head)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- records kept per person ---------------------------------------------------------------------

-- Every table below names its person by bid, compared exactly (utf8mb4_nopad_bin, like
-- baseinfo.bid) and indexed: renumbering and deletion visit each of them by number. No foreign
-- keys: a row may name a number no master record carries.

-- Labour contracts; contract_number is the contract's business key.
CREATE TABLE contracts (
  id                     BIGINT        NOT NULL AUTO_INCREMENT,
  bid                    VARCHAR(64)   CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  contract_number        VARCHAR(64)   CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
  contract_type          VARCHAR(100)  NOT NULL DEFAULT '',
  sign_date              DATE          NULL DEFAULT NULL,
  effective_date         DATE          NULL DEFAULT NULL,
  expiry_date            DATE          NULL DEFAULT NULL,
  salary                 DECIMAL(18,2) NOT NULL DEFAULT 0,
  probation_period_start DATE          NULL DEFAULT NULL,
  probation_period_end   DATE          NULL DEFAULT NULL,
  special_terms          TEXT          NULL,
  status                 VARCHAR(50)   NOT NULL DEFAULT '',
  -- The list's order: contracts in force (0) before the others (1), then expiry date and id. The
  -- index serves that order, so a page reads its rows and stops.
  status_rank            TINYINT AS (CASE WHEN status = '履行中' THEN 0 ELSE 1 END) STORED,
  PRIMARY KEY (id),
  UNIQUE KEY uk_contracts_number (contract_number),
  KEY idx_contracts_bid (bid),
  KEY idx_contracts_expiry (expiry_date),
  KEY idx_contracts_list_order (status_rank, expiry_date, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to a contract: "/upFiles/labor/" and the stored name.
CREATE TABLE contract_attachments (
  id          BIGINT       NOT NULL AUTO_INCREMENT,
  contract_id BIGINT       NOT NULL,
  file_path   VARCHAR(500) NOT NULL,
  PRIMARY KEY (id),
  KEY idx_contract_attachments_contract (contract_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Renewal applications of a contract and their review.
CREATE TABLE contract_renewals (
  id                BIGINT        NOT NULL AUTO_INCREMENT,
  contract_id       BIGINT        NOT NULL,
  start_date        DATE          NULL DEFAULT NULL,
  end_date          DATE          NULL DEFAULT NULL,
  new_salary        DECIMAL(10,2) NOT NULL DEFAULT 0,
  comments          VARCHAR(500)  NOT NULL DEFAULT '',
  result            VARCHAR(50)   NOT NULL DEFAULT '',
  renewal_date      DATE          NULL DEFAULT NULL,
  approved_by       VARCHAR(50)   NOT NULL DEFAULT '',
  approved_comments TEXT          NULL,
  PRIMARY KEY (id),
  KEY idx_contract_renewals_contract (contract_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Termination applications of a contract and their decision.
CREATE TABLE contract_terminations (
  id               BIGINT      NOT NULL AUTO_INCREMENT,
  contract_id      BIGINT      NOT NULL,
  termination_type VARCHAR(50) NOT NULL DEFAULT '',
  reason           VARCHAR(50) NOT NULL DEFAULT '',
  application_date DATE        NULL DEFAULT NULL,
  termination_date DATE        NULL DEFAULT NULL,
  status           VARCHAR(50) NOT NULL DEFAULT '',
  remarks          TEXT        NULL,
  approved_by      VARCHAR(50) NOT NULL DEFAULT '',
  approved_date    DATE        NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_contract_terminations_contract (contract_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Certificates a person holds; c_number is not unique.
CREATE TABLE certificate (
  id               BIGINT       NOT NULL AUTO_INCREMENT,
  bid              VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  c_name           VARCHAR(255) NOT NULL DEFAULT '',
  c_number         VARCHAR(100) NOT NULL DEFAULT '',
  c_type           VARCHAR(100) NOT NULL DEFAULT '',
  c_lssuing_depart VARCHAR(255) NOT NULL DEFAULT '',
  start_date       DATE         NULL DEFAULT NULL,
  end_date         DATE         NULL DEFAULT NULL,
  current_status   VARCHAR(50)  NOT NULL DEFAULT '',
  remarks          TEXT         NULL,
  PRIMARY KEY (id),
  KEY idx_certificate_bid (bid),
  KEY idx_certificate_end (end_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Pictures of a certificate: "/upFiles/certificate/" and the stored name.
CREATE TABLE certificate_picture (
  id             BIGINT       NOT NULL AUTO_INCREMENT,
  certificate_id BIGINT       NOT NULL DEFAULT 0,
  bid            VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  pic_url        VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_certificate_picture_certificate (certificate_id),
  KEY idx_certificate_picture_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Reviews of a certificate, named by the certificate id only; the dates are NULL for none.
CREATE TABLE certificate_review (
  id                  BIGINT       NOT NULL AUTO_INCREMENT,
  c_id                BIGINT       NOT NULL DEFAULT 0,
  planned_review_date DATE         NULL DEFAULT NULL,
  review_date         DATE         NULL DEFAULT NULL,
  new_end_date        DATE         NULL DEFAULT NULL,
  result              VARCHAR(255) NOT NULL DEFAULT '',
  remarks             TEXT         NULL,
  PRIMARY KEY (id),
  KEY idx_certificate_review_certificate (c_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Transfer history: the five posts before and after.
CREATE TABLE info_transfer (
  id               BIGINT       NOT NULL AUTO_INCREMENT,
  bid              VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  transfer_date    DATE         NULL DEFAULT NULL,
  old_department   VARCHAR(1000) NOT NULL DEFAULT '',
  new_department   VARCHAR(1000) NOT NULL DEFAULT '',
  old_professional VARCHAR(100) NOT NULL DEFAULT '',
  new_professional VARCHAR(100) NOT NULL DEFAULT '',
  old_position     VARCHAR(100) NOT NULL DEFAULT '',
  new_position     VARCHAR(100) NOT NULL DEFAULT '',
  old_jobtitle     VARCHAR(100) NOT NULL DEFAULT '',
  new_jobtitle     VARCHAR(100) NOT NULL DEFAULT '',
  old_trade        VARCHAR(100) NOT NULL DEFAULT '',
  new_trade        VARCHAR(100) NOT NULL DEFAULT '',
  remark           TEXT         NULL,
  create_by        VARCHAR(64)  NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_info_transfer_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Resignation history: the posts held before leaving and the reason.
CREATE TABLE info_resign (
  id                  BIGINT        NOT NULL AUTO_INCREMENT,
  bid                 VARCHAR(64)   CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  resign_date         DATE          NULL DEFAULT NULL,
  before_department   VARCHAR(1000) NOT NULL DEFAULT '',
  before_professional VARCHAR(100)  NOT NULL DEFAULT '',
  before_position     VARCHAR(100)  NOT NULL DEFAULT '',
  before_jobtitle     VARCHAR(100)  NOT NULL DEFAULT '',
  before_trade        VARCHAR(100)  NOT NULL DEFAULT '',
  remark              TEXT          NULL,
  create_by           VARCHAR(64)   NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_info_resign_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Leave; "已销假" in current_status means the person has returned.
CREATE TABLE leave_manage (
  id                 BIGINT        NOT NULL AUTO_INCREMENT,
  bid                VARCHAR(64)   CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  leave_type         VARCHAR(100)  NOT NULL DEFAULT '',
  leave_start_date   DATE          NULL DEFAULT NULL,
  leave_end_date     DATE          NULL DEFAULT NULL,
  calculated_days    DECIMAL(10,2) NOT NULL DEFAULT 0,
  leave_reason       VARCHAR(500)  NOT NULL DEFAULT '',
  approving_leader   VARCHAR(100)  NOT NULL DEFAULT '',
  current_status     VARCHAR(50)   NOT NULL DEFAULT '',
  actual_return_date DATE          NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_leave_manage_bid (bid),
  KEY idx_leave_manage_end (leave_end_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Pictures of a leave record: "/upFiles/leave/" and the stored name.
CREATE TABLE leave_picture (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  leave_id BIGINT       NOT NULL DEFAULT 0,
  bid      VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  pic_url  VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_leave_picture_leave (leave_id),
  KEY idx_leave_picture_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Work injuries; injury_date keeps the time of day.
CREATE TABLE occupation_injury (
  id                   BIGINT       NOT NULL AUTO_INCREMENT,
  bid                  VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  injury_date          DATETIME     NULL DEFAULT NULL,
  injury_place         VARCHAR(255) NOT NULL DEFAULT '',
  accident_summary     TEXT         NULL,
  injury_location      VARCHAR(255) NOT NULL DEFAULT '',
  injury_severity      VARCHAR(100) NOT NULL DEFAULT '',
  hospital_attended    VARCHAR(255) NOT NULL DEFAULT '',
  diagnosis            VARCHAR(500) NOT NULL DEFAULT '',
  start_date           DATE         NULL DEFAULT NULL,
  end_date             DATE         NULL DEFAULT NULL,
  injury_number        VARCHAR(100) NOT NULL DEFAULT '',
  injury_filing_status VARCHAR(100) NOT NULL DEFAULT '',
  recovery_status      VARCHAR(100) NOT NULL DEFAULT '',
  return_date          DATE         NULL DEFAULT NULL,
  remarks              TEXT         NULL,
  PRIMARY KEY (id),
  KEY idx_occupation_injury_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Pictures of a work injury: "/upFiles/injury/" and the stored name.
CREATE TABLE injury_picture (
  id        BIGINT       NOT NULL AUTO_INCREMENT,
  injury_id BIGINT       NOT NULL DEFAULT 0,
  bid       VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  pic_url   VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_injury_picture_injury (injury_id),
  KEY idx_injury_picture_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Party-fee payments; total_payment_count is the payment's running number for its person.
CREATE TABLE party_fee_records (
  id                  BIGINT        NOT NULL AUTO_INCREMENT,
  bid                 VARCHAR(64)   CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  fee_start_date      DATE          NULL DEFAULT NULL,
  fee_end_date        DATE          NULL DEFAULT NULL,
  amount_paid         DECIMAL(18,2) NOT NULL DEFAULT 0,
  payment_date        DATE          NULL DEFAULT NULL,
  last_payment_date   DATE          NULL DEFAULT NULL,
  total_payment_count BIGINT        NOT NULL DEFAULT 0,
  remarks             TEXT          NULL,
  PRIMARY KEY (id),
  KEY idx_party_fee_records_bid (bid),
  KEY idx_party_fee_records_payment (payment_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Posts a person has held; the current one's position_name is copied into baseinfo.jobtitle,
-- so it is no longer than that column.
CREATE TABLE position_details (
  id                   BIGINT       NOT NULL AUTO_INCREMENT,
  bid                  VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  position_name        VARCHAR(100) NOT NULL DEFAULT '',
  position_category    VARCHAR(100) NOT NULL DEFAULT '',
  position_description TEXT         NULL,
  change_type          VARCHAR(100) NOT NULL DEFAULT '',
  position_start_time  DATE         NULL DEFAULT NULL,
  position_end_time    DATE         NULL DEFAULT NULL,
  change_reason        VARCHAR(500) NOT NULL DEFAULT '',
  remarks              TEXT         NULL,
  is_current           TINYINT(1)   NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_position_details_bid (bid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Trainings of the organisation (no person); training_id is the business key.
CREATE TABLE training (
  id                 BIGINT       NOT NULL AUTO_INCREMENT,
  training_id        VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL,
  training_name      VARCHAR(255) NOT NULL DEFAULT '',
  training_location  VARCHAR(255) NOT NULL DEFAULT '',
  training_topic     VARCHAR(255) NOT NULL DEFAULT '',
  training_attendees TEXT         NULL,
  start_time         DATE         NULL DEFAULT NULL,
  end_time           DATE         NULL DEFAULT NULL,
  lecturer           VARCHAR(100) NOT NULL DEFAULT '',
  training_score     VARCHAR(100) NOT NULL DEFAULT '',
  training_content   TEXT         NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_training_number (training_id),
  KEY idx_training_start (start_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- column display settings and system settings ------------------------------------------------

-- One row per column of a record table (t_name: "baseinfo", "contracts", "leave", ...; field_name:
-- the field's JSON key, case-sensitive). f_name is the title shown, exported and matched by
-- imports; old_name the default a restore returns to; is_modify 0 fixes the title.
CREATE TABLE fieldshow (
  id         BIGINT       NOT NULL AUTO_INCREMENT,
  t_name     VARCHAR(50)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  field_name VARCHAR(64)  CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  f_name     VARCHAR(100) NOT NULL DEFAULT '',
  is_show    TINYINT(1)   NOT NULL DEFAULT 1,
  f_width    BIGINT       NOT NULL DEFAULT 0,
  index_id   BIGINT       NOT NULL DEFAULT 0,
  align      VARCHAR(10)  NOT NULL DEFAULT 'center',
  is_modify  TINYINT(1)   NOT NULL DEFAULT 1,
  old_name   VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_fieldshow_table (t_name, index_id),
  KEY idx_fieldshow_field (field_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The settings: one row (seed data); every reader and writer takes the lowest id. The backup
-- columns belong to database maintenance, the rest to the settings page and the dashboard.
CREATE TABLE baseset (
  id                        BIGINT       NOT NULL AUTO_INCREMENT,
  isadd                     TINYINT(1)   NOT NULL DEFAULT 0,
  id_length                 BIGINT       NOT NULL DEFAULT 0,
  left_width                BIGINT       NOT NULL DEFAULT 0,
  last_back_date            DATETIME     NULL DEFAULT NULL,
  is_auto_back_every_day    TINYINT(1)   NOT NULL DEFAULT 0,
  is_auto_back_every_week   TINYINT(1)   NOT NULL DEFAULT 0,
  time_of_every_day_backup  VARCHAR(10)  NOT NULL DEFAULT '',
  time_of_every_week_backup VARCHAR(10)  NOT NULL DEFAULT '',
  week_of_every_week_backup VARCHAR(10)  NOT NULL DEFAULT '',
  birthday_reminder_days    BIGINT       NOT NULL DEFAULT 0,
  labor_reminder_days       BIGINT       NOT NULL DEFAULT 0,
  review_reminder_days      BIGINT       NOT NULL DEFAULT 0,
  leave_reminder_days       BIGINT       NOT NULL DEFAULT 0,
  isPic                     TINYINT(1)   NOT NULL DEFAULT 0,
  background_picurl         VARCHAR(500) NOT NULL DEFAULT '',
  is_nick_name              TINYINT(1)   NOT NULL DEFAULT 0,
  is_reminder_loginfo       TINYINT(1)   NOT NULL DEFAULT 0,
  loginfo_number            BIGINT       NOT NULL DEFAULT 0,
  is_reminder_operinfo      TINYINT(1)   NOT NULL DEFAULT 0,
  oper_number               BIGINT       NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---- notice inbox --------------------------------------------------------------------------------

-- One notice: a draft ('0') until released ('1') to every account or to named ones (user_ids:
-- account names separated by commas), then possibly revoked ('2'). send_time is indexed for the
-- clearing by date; title for the creation's check.
CREATE TABLE sys_annountcement (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  title        VARCHAR(255) NOT NULL DEFAULT '',
  msg_content  TEXT         NULL,
  sender       VARCHAR(64)  NOT NULL DEFAULT '',
  priority     VARCHAR(10)  NOT NULL DEFAULT '',
  msg_category VARCHAR(10)  NOT NULL DEFAULT '2',
  msg_type     VARCHAR(10)  NOT NULL DEFAULT '',
  send_status  VARCHAR(10)  NOT NULL DEFAULT '0',
  send_time    DATETIME     NULL DEFAULT NULL,
  cancel_time  DATETIME     NULL DEFAULT NULL,
  create_by    VARCHAR(64)  NOT NULL DEFAULT '',
  create_time  DATETIME     NULL DEFAULT NULL,
  update_by    VARCHAR(64)  NOT NULL DEFAULT '',
  update_time  DATETIME     NULL DEFAULT NULL,
  user_ids     TEXT         NULL,
  PRIMARY KEY (id),
  KEY idx_sys_annountcement_send_time (send_time),
  KEY idx_sys_annountcement_title (title)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One delivery of one released notice to one account; a user's rows go with the user.
CREATE TABLE sys_annountcement_send (
  id          BIGINT      NOT NULL AUTO_INCREMENT,
  annt_id     BIGINT      NOT NULL DEFAULT 0,
  user_id     BIGINT      NOT NULL DEFAULT 0,
  read_flag   CHAR(1)     NOT NULL DEFAULT '0',
  read_time   DATETIME    NULL DEFAULT NULL,
  create_by   VARCHAR(64) NOT NULL DEFAULT '',
  create_time DATETIME    NULL DEFAULT NULL,
  update_by   VARCHAR(64) NOT NULL DEFAULT '',
  update_time DATETIME    NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_sys_annountcement_send_user (user_id, read_flag),
  KEY idx_sys_annountcement_send_annt (annt_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
