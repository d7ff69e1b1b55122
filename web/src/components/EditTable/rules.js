// Moving a column: the request body of a move, or the refusal shown without asking the server.
export function moveRequest(rows, index, direction) {
  if (direction === 'up') {
    if (index <= 0) return { refused: '已经是第一个了，不能再上移了！' }
    return {
      body: {
        upType: 'up',
        currentColumn: { id: rows[index].id, tName: rows[index].tName },
        previousColumn: { id: rows[index - 1].id, tName: rows[index - 1].tName }
      },
      swapWith: index - 1
    }
  }
  if (index >= rows.length - 1) return { refused: '已经是最后一个了，不能再下移了！' }
  return {
    body: {
      upType: 'down',
      currentColumn: { id: rows[index].id, tName: rows[index].tName },
      nextColumn: { id: rows[index + 1].id, tName: rows[index + 1].tName }
    },
    swapWith: index + 1
  }
}

export function widthRefusal(width) {
  if (width === '' || width === null || width === undefined) return '列宽不能为空！'
  if (!(Number(width) >= 10)) return '列宽不能小于10！'
  return ''
}
