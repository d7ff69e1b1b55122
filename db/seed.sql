-- The rows a fresh installation starts with.
SET NAMES utf8mb4;

-- The top department, the default role and the super administrator. The administrator has no
-- password here: the installation's set-up generates one and stores only its bcrypt hash.
INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num)
  VALUES (100, 0, '0', '部门列表', 0);
INSERT INTO sys_role (role_id, role_name, role_sort, menu_check_strictly, status, create_by, remark)
  VALUES (1, '超级管理员', 1, 1, '0', 'admin', '超级管理员');
INSERT INTO sys_user (user_id, user_name, nick_name, password, status, create_by, remark)
  VALUES (1, 'admin', '管理员', '', '0', 'admin', '超级管理员');
INSERT INTO sys_user_role (user_id, role_id) VALUES (1, 1);
