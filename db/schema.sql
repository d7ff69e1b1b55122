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
