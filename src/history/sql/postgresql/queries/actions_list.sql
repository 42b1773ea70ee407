SELECT time_ms, supervisor, console, action, workstation, detail FROM actions
WHERE time_ms >= ? AND time_ms < ? AND (? <= 0 OR supervisor = ?) AND (? <= 0 OR workstation = ?) AND (? = '' OR action = ?)
ORDER BY time_ms, id
